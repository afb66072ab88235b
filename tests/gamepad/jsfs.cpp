// A gamepad for tests on machines without one: a FUSE file system serving a
// kernel joystick device "js0" (its ioctls, whole js_event records, EAGAIN
// when none, poll), driven by text commands written to its file "feed".
//
// Commands, one a line:
//   plug AXES BUTTONS [NAME]  js0 appears; each open gets the kernel's INIT events
//   unplug                    js0 vanishes; open ones fail with ENODEV, poll with POLLERR|POLLHUP
//   axis N VALUE              one event to every open js0 (numbers past the counts too)
//   button N VALUE
//   fail ioctl|read           opens from now on fail the ioctls, or reads fail with EIO
//   storm                     reads always find a full buffer of events
//   broken                    the next read hands out half an event
//   mend                      undoes fail, storm and broken
#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Handle {
  std::deque<js_event> queue;
  bool gone = false;
  fuse_pollhandle* poll = nullptr;
};

struct Device {
  bool plugged = false;
  int plugs = 0;
  int axes = 0;
  int buttons = 0;
  std::string name = "Test pad";
  std::vector<short> axis, button;
  bool failIoctl = false, failRead = false, storm = false, broken = false;
  std::map<uint64_t, Handle> handles;
  uint64_t nextHandle = 1;
  unsigned time = 0;
};
Device device;

void Notify(Handle& h) {
  if (!h.poll) return;
  fuse_notify_poll(h.poll);
  fuse_pollhandle_destroy(h.poll);
  h.poll = nullptr;
}

void Send(unsigned char type, int number, int value) {
  if (type == JS_EVENT_AXIS && number < device.axes)
    device.axis[number] = static_cast<short>(value);
  if (type == JS_EVENT_BUTTON && number < device.buttons)
    device.button[number] = static_cast<short>(value);
  js_event e{device.time += 10, static_cast<short>(value), type,
             static_cast<unsigned char>(number)};
  for (auto& [id, h] : device.handles) {
    if (h.gone) continue;
    h.queue.push_back(e);
    Notify(h);
  }
}

void Command(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "plug") {
    in >> device.axes >> device.buttons;
    std::string name;
    if (std::getline(in >> std::ws, name) && !name.empty()) device.name = name;
    device.axis.assign(device.axes, 0);
    device.button.assign(device.buttons, 0);
    device.plugged = true;
    ++device.plugs;
  } else if (word == "unplug") {
    device.plugged = false;
    for (auto& [id, h] : device.handles) {
      h.gone = true;
      Notify(h);
    }
  } else if (word == "axis" || word == "button") {
    int number = 0, value = 0;
    in >> number >> value;
    Send(word == "axis" ? JS_EVENT_AXIS : JS_EVENT_BUTTON, number, value);
  } else if (word == "fail") {
    in >> word;
    (word == "ioctl" ? device.failIoctl : device.failRead) = true;
  } else if (word == "storm") {
    device.storm = true;
  } else if (word == "broken") {
    device.broken = true;
  } else if (word == "mend") {
    device.failIoctl = device.failRead = device.storm = device.broken = false;
  }
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
  // Every look sees js0 come and go at once, under an inode of each plugging.
  cfg->use_ino = 1;
  cfg->entry_timeout = cfg->attr_timeout = cfg->negative_timeout = 0;
  cfg->direct_io = 1;
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    st->st_ino = 1;
  } else if (std::strcmp(path, "/feed") == 0) {
    st->st_mode = S_IFREG | 0666;
    st->st_nlink = 1;
    st->st_ino = 2;
  } else if (std::strcmp(path, "/js0") == 0 && device.plugged) {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_ino = 100 + device.plugs;
  } else {
    return -ENOENT;
  }
  return 0;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buf, ".", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buf, "..", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buf, "feed", nullptr, 0, FUSE_FILL_DIR_PLUS);
  if (device.plugged) fill(buf, "js0", nullptr, 0, FUSE_FILL_DIR_PLUS);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  fi->direct_io = 1;
  fi->nonseekable = 1;
  if (std::strcmp(path, "/feed") == 0) {
    fi->fh = 0;
    return 0;
  }
  if (std::strcmp(path, "/js0") != 0 || !device.plugged) return -ENOENT;
  fi->fh = device.nextHandle++;
  Handle& h = device.handles[fi->fh];
  // As the kernel does: the state as it stands, before any change.
  for (int a = 0; a < device.axes; ++a)
    h.queue.push_back({device.time, device.axis[a], JS_EVENT_AXIS | JS_EVENT_INIT,
                       static_cast<unsigned char>(a)});
  for (int b = 0; b < device.buttons; ++b)
    h.queue.push_back({device.time, device.button[b], JS_EVENT_BUTTON | JS_EVENT_INIT,
                       static_cast<unsigned char>(b)});
  return 0;
}

int Release(const char*, fuse_file_info* fi) {
  auto it = device.handles.find(fi->fh);
  if (it != device.handles.end()) {
    if (it->second.poll) fuse_pollhandle_destroy(it->second.poll);
    device.handles.erase(it);
  }
  return 0;
}

int Read(const char*, char* buf, size_t size, off_t, fuse_file_info* fi) {
  auto it = device.handles.find(fi->fh);
  if (it == device.handles.end()) return -EBADF;
  Handle& h = it->second;
  if (h.gone) return -ENODEV;
  if (device.failRead) return -EIO;
  if (size < sizeof(js_event)) return -EINVAL;
  if (device.broken) {
    device.broken = false;
    std::memset(buf, 0, sizeof(js_event) / 2);
    return sizeof(js_event) / 2;
  }
  size_t n = 0;
  auto* out = reinterpret_cast<js_event*>(buf);
  for (; n < size / sizeof(js_event); ++n) {
    if (device.storm) {
      out[n] = {device.time += 1, static_cast<short>(n % 2 ? 32767 : -32767), JS_EVENT_AXIS, 0};
      continue;
    }
    if (h.queue.empty()) break;
    out[n] = h.queue.front();
    h.queue.pop_front();
  }
  if (n == 0) return -EAGAIN;
  return static_cast<int>(n * sizeof(js_event));
}

int Write(const char* path, const char* buf, size_t size, off_t, fuse_file_info*) {
  if (std::strcmp(path, "/feed") != 0) return -EACCES;
  std::istringstream in(std::string(buf, size));
  for (std::string line; std::getline(in, line);) Command(line);
  return static_cast<int>(size);
}

int Truncate(const char*, off_t, fuse_file_info*) { return 0; }

int Ioctl(const char*, unsigned int cmd, void*, fuse_file_info* fi, unsigned int, void* data) {
  if (!device.handles.count(fi->fh)) return -ENOTTY;
  if (device.handles[fi->fh].gone) return -ENODEV;
  if (device.failIoctl) return -EIO;
  if (cmd == JSIOCGVERSION) {
    *static_cast<uint32_t*>(data) = JS_VERSION;
  } else if (cmd == JSIOCGAXES) {
    *static_cast<uint8_t*>(data) = static_cast<uint8_t>(device.axes);
  } else if (cmd == JSIOCGBUTTONS) {
    *static_cast<uint8_t*>(data) = static_cast<uint8_t>(device.buttons);
  } else if (_IOC_TYPE(cmd) == 'j' && _IOC_NR(cmd) == _IOC_NR(JSIOCGNAME(0))) {
    size_t len = _IOC_SIZE(cmd);
    std::strncpy(static_cast<char*>(data), device.name.c_str(), len);
    if (len) static_cast<char*>(data)[len - 1] = '\0';
  } else if (cmd == JSIOCGAXMAP) {
    // A common pad's layout: two sticks, two triggers, then the D-pad.
    const uint8_t layout[] = {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};
    auto* map = static_cast<uint8_t*>(data);
    std::memset(map, 0, ABS_CNT);
    for (int a = 0; a < device.axes && a < ABS_CNT; ++a) map[a] = a < 8 ? layout[a] : ABS_MISC;
  } else {
    return -ENOTTY;
  }
  return 0;
}

int Poll(const char*, fuse_file_info* fi, fuse_pollhandle* ph, unsigned* revents) {
  Handle& h = device.handles[fi->fh];
  if (ph) {
    if (h.poll) fuse_pollhandle_destroy(h.poll);
    h.poll = ph;
  }
  *revents = h.gone ? POLLERR | POLLHUP : (!h.queue.empty() || device.storm ? POLLIN : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jsfs MOUNTPOINT\n");
    return 2;
  }
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.release = Release;
  ops.read = Read;
  ops.write = Write;
  ops.truncate = Truncate;
  ops.ioctl = Ioctl;
  ops.poll = Poll;
  // In the foreground and on one thread: the commands and the reads take turns.
  char* args[] = {argv[0], const_cast<char*>("-f"), const_cast<char*>("-s"), argv[1], nullptr};
  return fuse_main(4, args, &ops, nullptr);
}
