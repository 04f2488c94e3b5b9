#!/usr/bin/env bash
# Frame rate of the splash water animation under Wine (Mesa llvmpipe here), run on demand:
#   bench/splash_fps.sh [path/to/Splash.exe] [seconds]
# Starts its own Wine session (scripts/wine/session.sh) unless one is active. Prints the frames
# drawn during the run, the frame rate over the animation's wall time, and the sum of the frame
# times the loop measured with its millisecond tick (update, drawing, glFinish and swap, without
# the message pumping; frames shorter than the tick's resolution count as 0 there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
splash=${1:-$root/build/$("$root/scripts/wine/preset.sh")/splash/win32/Splash.exe}
seconds=${2:-5}
if [ -z "${WINEPREFIX:-}" ]; then
  exec "$root/scripts/wine/session.sh" "$0" "$splash" "$seconds"
fi
[ -f "$splash" ] || { echo "splash_fps.sh: no $splash; build the target Splash first" >&2; exit 2; }
splash=$(realpath "$splash")  # the run happens in a scratch folder

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
output=$(QUARVIS_SPLASH_FRAME_RATE=1 timeout $((seconds + 60)) wine "$splash" "-t=$seconds" | tr -d '\r')
line=$(grep '^frames ' <<<"$output") || { echo "splash_fps.sh: no frame count reported" >&2; exit 1; }
read -r _ frames _ milliseconds <<<"$line"
# The animation starts 0.2 s after the window is created; the close time counts from then too.
awk -v frames="$frames" -v ms="$milliseconds" -v seconds="$seconds" 'BEGIN {
  wall = seconds - 0.2
  printf "splash water: %d frames in %.1f s: %.1f frames/s; measured frame times add up to %d ms\n",
         frames, wall, frames / wall, ms
}'
