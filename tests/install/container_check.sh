#!/bin/bash
# Runs as a unit inside a container booted by install_tests.sh (service_in_container): installs
# the package with dpkg while systemd runs, and drives melodara.service as an administrator
# would. Each finding is a line "ok: ..." or "FAIL: ..." in /mnt/check/results; the container
# powers off at the end.
exec >/mnt/check/log 2>&1
set -x
results=/mnt/check/results
ok() { echo "ok: $*" >>"$results"; }
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else echo "FAIL: $what" >>"$results"; fi
}
api=http://127.0.0.1:8080/api
query='artist_name=Milena%20%C5%98ezn%C3%AD%C4%8Dkov%C3%A1&track_name=Pod%20l%C3%ADpou'
answers() { curl -s -o /dev/null -w '%{http_code}' "$api/$1"; }

check "dpkg installs the package" dpkg -i /mnt/check/melodara.deb
check "the unit is installed, not enabled" test "$(systemctl is-enabled melodara.service)" = disabled
check "nothing started" test "$(systemctl is-active melodara.service)" = inactive

# The site comes from a mirror over HTTP, so that the page cache is used.
python3 /mnt/check/site_mirror.py /usr/share/melodara/site 9999 &
mirror=$!
sed -i 's|^MELODARA_OPTIONS=.*|MELODARA_OPTIONS="--site http://127.0.0.1:9999"|' /etc/default/melodara
check "systemctl start" systemctl start melodara.service
for _ in $(seq 50); do [ "$(answers "get?$query")" = 200 ] && break; sleep 0.2; done
check "/api/get answered under the unit's sandbox" test "$(answers "get?$query")" = 200
check "/api/search answered" test "$(answers "search?q=Milena%20%C5%98ezn%C3%AD%C4%8Dkov%C3%A1%20Pod%20l%C3%ADpou")" = 200
check "runs as a dynamic user" test "$(ps -o user= -C melodara)" = melodara
check "the page cache is in /var/cache/melodara" test -s /var/cache/melodara/pages.sqlite
pid=$(systemctl show -p MainPID --value melodara.service)
check "the options come from the environment file" test "$(tr '\0' ' ' </proc/"$pid"/cmdline)" = \
  "/usr/bin/melodara serve --listen 127.0.0.1:8080 --log --cache /var/cache/melodara/pages.sqlite --site http://127.0.0.1:9999 "
check "request lines in the journal" sh -c "journalctl -u melodara.service --no-pager | grep -q '\"GET /api/get?'"

# Without the site, a restarted server answers from the cache it kept.
kill "$mirror"
check "systemctl restart" systemctl restart melodara.service
for _ in $(seq 50); do [ "$(answers "get-cached?$query")" = 200 ] && break; sleep 0.2; done
check "the cache outlives a restart (/api/get-cached)" test "$(answers "get-cached?$query")" = 200

check "systemctl stop" systemctl stop melodara.service
check "SIGTERM ended it with 0" test "$(systemctl show -p Result --value melodara.service)" = success
check "its last line: stopped" sh -c "journalctl -u melodara.service --no-pager | tail -3 | grep -q 'melodara: stopped'"
systemd-analyze security melodara.service | tail -1 | sed 's/^/exposure: /' >>"$results"
check "dpkg removes it" dpkg -P melodara
echo done >>"$results"
systemctl poweroff
