# Sourced by the jalv tests, with `tools` naming the programs the test needs: a JACK server
# on the dummy driver under a name of its own, in a /dev/shm of the test's own where the
# system allows it; a work folder; `pids`, ended when the test ends; fail(), which shows the
# logs; wait_for_port().
# JACK keeps its server slots in /dev/shm and a server that died without stopping keeps
# its slot: where the system allows it, the test runs with a /dev/shm of its own.
if [ -z "${TERNION_JACK_PRIVATE_SHM:-}" ] && command -v unshare >/dev/null; then
  export TERNION_JACK_PRIVATE_SHM=1
  if [ "$(id -u)" -eq 0 ]; then private=(unshare --mount --propagation private); else
    private=(unshare --user --map-root-user --mount --propagation private); fi
  if "${private[@]}" sh -c 'mount -t tmpfs tmpfs /dev/shm' 2>/dev/null; then
    exec "${private[@]}" bash -c 'mount -t tmpfs tmpfs /dev/shm && exec bash "$0" "$@"' "$0" "$@"
  fi
fi
for tool in jackd jack_lsp $tools; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
export JACK_NO_AUDIO_RESERVATION=1
work=$(mktemp -d)
# jalv makes a temporary folder of its own and leaves it behind when it is stopped: inside ours.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
pids=()
cleanup() {
  exec 7>&- 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  # A server that does not stop within a few seconds is killed, so the test never hangs here.
  for _ in $(seq 30); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; for log in "$work"/*.log; do echo "== $log"; cat "$log"; done; exit 1; }

wait_for_port() {
  for _ in $(seq 100); do
    timeout 5 jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  fail "no port $1"
}
# JACK keeps a few server slots in shared memory and frees a dead server's slot only for a
# server of the same name, so the test takes the first free name of a small fixed set:
# servers killed earlier never use up the slots.
started=0
for slot in 0 1 2 3; do
  export JACK_DEFAULT_SERVER="ternion-lv2-test-$slot"
  timeout 5 jack_lsp >/dev/null 2>&1 && continue  # a live server of that name: another run's
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  for _ in $(seq 50); do
    kill -0 "$jackd_pid" 2>/dev/null || break
    timeout 5 jack_lsp 2>/dev/null | grep -qx system:playback_1 && { started=1; break; }
    sleep 0.1
  done
  [ $started -eq 1 ] && { pids+=("$jackd_pid"); break; }
  kill "$jackd_pid" 2>/dev/null
  wait "$jackd_pid" 2>/dev/null
done
[ $started -eq 1 ] || fail "no JACK server could be started"
echo "jack-server.sh: server $JACK_DEFAULT_SERVER running"
