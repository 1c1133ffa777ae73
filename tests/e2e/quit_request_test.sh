# A request to close the program from outside (the window's close button, or SIGTERM, which SDL
# turns into the same quit event) ends it the way Alt-X does: exit code 0.
set -u
TALVEN=$1
TALVIEW=$2
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup quit_request
trap e2e_cleanup EXIT

av_start || e2e_fail "no display or sound server"
e2e_start "$TALVEN" --input tone:1000
e2e_find_window talven
e2e_wait_drawn running.png 10

kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_exit 5
[ "$E2E_EXIT_CODE" -eq 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after the quit request, expected 0"
echo "PASS"
