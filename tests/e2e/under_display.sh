# Runs the command given under a private display and sound server (scripts/av-env.sh), for tests
# that need a real one; its exit code is the command's.
set -u
source "$(dirname "$0")/../../scripts/av-env.sh"
trap av_stop EXIT
av_start || { echo "FAIL: no display or sound server" >&2; exit 1; }
"$@"
