#!/bin/sh
# Makes the picture of the game's content for docs/: the avatar sheet, a scene
# of the ship and a few enemies over the starfield, the ship at 4x, and the starfield tiled 2 x 2.
# Usage: content-screenshot.sh DATA_DIR OUT.png   (needs ImageMagick's convert)
set -eu
data=$1
out=$2
bg='#1c2030'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert "$data/subscribers.bmp" -fill "$bg" -opaque '#ff00ff' "$tmp/sheet.png"
convert "$data/subscribers.bmp" -transparent '#ff00ff' "$tmp/avatars.png"
convert "$data/icecream.bmp" -transparent '#ff00ff' "$tmp/ship.png"
convert "$tmp/ship.png" -filter point -resize 400% "$tmp/ship4.png"

# A moment of play: the ship on the left, a few enemies coming in from the right.
cell() { convert "$tmp/avatars.png" -crop "88x88+$(($1 * 88))+$(($2 * 88))" +repage "$tmp/cell-$1-$2.png"; }
cell 2 0; cell 7 0; cell 4 3; cell 0 5; cell 9 6
convert "$data/space.bmp" \
  "$tmp/ship.png" -geometry +40+170 -composite \
  "$tmp/cell-2-0.png" -geometry +250+30 -composite \
  "$tmp/cell-7-0.png" -geometry +370+90 -composite \
  "$tmp/cell-4-3.png" -geometry +280+150 -composite \
  "$tmp/cell-0-5.png" -geometry +380+230 -composite \
  "$tmp/cell-9-6.png" -geometry +240+260 -composite \
  "$tmp/scene.png"

convert "$data/space.bmp" \( +clone \) +append \( +clone \) -append -resize 320x240 "$tmp/tiled.png"
convert -size 400x360 "xc:$bg" \
  "$tmp/ship4.png" -gravity north -geometry +0+16 -composite \
  "$tmp/tiled.png" -gravity south -geometry +0+12 -composite \
  "$tmp/side.png"
convert "$tmp/scene.png" "$tmp/side.png" +append "$tmp/bottom.png"
convert "$tmp/sheet.png" "$tmp/bottom.png" -background "$bg" -gravity center -append +repage "$out"
