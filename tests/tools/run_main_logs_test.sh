#!/usr/bin/env bash
# `make run` keeps the previous run's logs as data/client.log.1 and data/server.log.1: three runs
# of tools/run-main with stand-in programs that write which run they are.
set -euo pipefail
ROOT="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/build/server" "$tmp/build/apps/desktop"
cat > "$tmp/build/server/varnok-server" <<'SH'
#!/usr/bin/env bash
echo "server run $RUN"
exec sleep 30
SH
cat > "$tmp/build/apps/desktop/varnok-client" <<'SH'
#!/usr/bin/env bash
echo "client run $RUN"
SH
chmod +x "$tmp/build/server/varnok-server" "$tmp/build/apps/desktop/varnok-client"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # file, text
  [ -f "$1" ] || fail "$1 is missing"
  grep -qx "$2" "$1" || fail "$1 holds '$(cat "$1")', not '$2'"
}
for run in 1 2 3; do
  RUN=$run BUILD="$tmp/build" VARNOK_DATA="$tmp/data" DISPLAY=:0 "$ROOT/tools/run-main" >/dev/null 2>&1 \
    || fail "run $run of run-main failed"
  expect "$tmp/data/client.log" "client run $run"
  expect "$tmp/data/server.log" "server run $run"
  if [ "$run" -gt 1 ]; then
    expect "$tmp/data/client.log.1" "client run $((run - 1))"
    expect "$tmp/data/server.log.1" "server run $((run - 1))"
  fi
done
[ ! -e "$tmp/data/client.log.2" ] || fail "only one previous generation is kept"
echo "ok"
