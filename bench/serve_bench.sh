#!/usr/bin/env bash
# `melodara serve` under wrk, beside nginx serving a static file of the same JSON in the same
# run: nginx is the practical ceiling for an HTTP server on this machine. Both are asked for
# /api/get of one track with 64 connections (wrk, 2 threads) for 30 s each. The server takes
# its pages from a mirror of the bundled site (bench/site_mirror.py) through a page cache of
# its own, and the track is looked up once before: every request is a cache hit, and the
# mirror is not asked again.
#
#   bench/serve_bench.sh                 # 30 s each
#   bench/serve_bench.sh --seconds 5     # a quick look
#   bench/serve_bench.sh -- --memo-seconds 0   # options after -- go to melodara serve
#
# Installs wrk and nginx (Debian) where they are missing. Goals: melodara at least 0.9 of
# nginx's requests per second with the answer memo, 0.3 without it (--memo-seconds 0), and its
# 99th percentile at most 1.5 times nginx's.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=30
connections=64
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --connections) connections="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 [--seconds N] [--connections N]" >&2; exit 2 ;;
  esac
done

missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || missing+=(nginx-light)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
fi
[ -f build/default/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default -j2 --target melodara >/dev/null

work="$(mktemp -d)"
server_pid=""
nginx_pid=""
mirror_pid=""
cleanup() {
  set +e  # every process is stopped, whatever the one before it answered
  for pid in "$server_pid" "$mirror_pid" "$nginx_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A free port on 127.0.0.1.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

target='/api/get?artist_name=Milena%20%C5%98ezn%C3%AD%C4%8Dkov%C3%A1&track_name=Pod%20l%C3%ADpou&album_name=%C5%98eka%20v%20n%C3%A1s&duration=233'

mirror_port="$(free_port)"
bench/site_mirror.py --quiet "$mirror_port" &
mirror_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$mirror_port/" && break; sleep 0.05; done
serve_port="$(free_port)"
build/default/tools/melodara serve --listen "127.0.0.1:$serve_port" --site "http://127.0.0.1:$mirror_port" \
  --cache "$work/pages.sqlite" "$@" 2>"$work/serve.log" &
server_pid=$!
for _ in $(seq 100); do grep -q 'serving the API' "$work/serve.log" 2>/dev/null && break; sleep 0.05; done
mkdir -p "$work/www"
curl -sf "http://127.0.0.1:$serve_port$target" -o "$work/www/record.json"

nginx_port="$(free_port)"
cat > "$work/nginx.conf" <<CONF
user root;
worker_processes 2;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /api/get { default_type application/json; alias $work/www/record.json; }
  }
}
CONF
nginx -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$nginx_port$target" -o /dev/null && break; sleep 0.05; done
cmp <(curl -s "http://127.0.0.1:$nginx_port$target") "$work/www/record.json"

run_wrk() {  # NAME PORT
  wrk -t2 -c"$connections" -d"${seconds}s" --latency "http://127.0.0.1:$2$target" > "$work/$1.wrk"
  local rate p99 errors
  rate="$(awk '/^Requests\/sec:/ {print $2}' "$work/$1.wrk")"
  p99="$(awk '$1 == "99%" {print $2}' "$work/$1.wrk")"
  errors="$(awk '/Non-2xx|Socket errors/ {print}' "$work/$1.wrk" | tr '\n' ' ')"
  printf '%-16s %12s %10s  %s\n' "$1" "$rate" "$p99" "$errors"
  echo "$rate" > "$work/$1.rate"
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); wrk -t2 -c$connections -d${seconds}s; $(wc -c < "$work/www/record.json") bytes of JSON"
printf '%-16s %12s %10s\n' "server" "requests/s" "p99"
run_wrk "melodara serve" "$serve_port"
run_wrk "nginx (static)" "$nginx_port"
awk -v a="$(cat "$work/melodara serve.rate")" -v b="$(cat "$work/nginx (static).rate")" \
  'BEGIN { printf "melodara / nginx: %.2f\n", a / b }'
