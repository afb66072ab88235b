# How every part of Subwave is compiled and linked: its warnings, the exact
# IEEE arithmetic the game relies on, hardening as Debian builds its
# packages, and no trace of the build's folders in what it makes.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# The game's arithmetic is exact IEEE single and double precision: no fused
# multiply-add, no fast-math, no x87 excess precision.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# A 32-bit x86 build rounds float sums as x86-64 does: SSE arithmetic, not x87's.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
# Our presets, scripts and CI stop at a warning; a packager's plain build
# shows a newer compiler's new warnings without failing on them.
if(SUBWAVE_WERROR)
  add_compile_options(-Werror)
endif()

# Hardened as dpkg-buildflags hardens Debian's own builds: position-independent
# executables, a stack protector, checked string and memory calls where
# optimising, and relocations made read-only after they are bound at start.
# None of these changes the arithmetic.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE pie_message LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(NOTICE "Building without position-independent executables: ${pie_message}")
endif()
check_cxx_compiler_flag(-fstack-protector-strong SUBWAVE_HAVE_STACK_PROTECTOR)
if(SUBWAVE_HAVE_STACK_PROTECTOR)
  add_compile_options(-fstack-protector-strong)
endif()
# The checks need optimisation, and AddressSanitizer does their work itself;
# a packager's own definition in CXXFLAGS stands.
if(NOT SUBWAVE_SANITIZERS AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)

# The same sources make the same binary wherever they and the build are: the
# folders' names are left out of debugging information and __FILE__.
check_cxx_compiler_flag(-ffile-prefix-map=a=b SUBWAVE_HAVE_FILE_PREFIX_MAP)
if(SUBWAVE_HAVE_FILE_PREFIX_MAP)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()

if(SUBWAVE_SANITIZERS)
  # Allegro's fixed-point inlines shift negative numbers left, which C++20
  # defines and GCC always has; the check would stop at the library's headers.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=shift-base
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
