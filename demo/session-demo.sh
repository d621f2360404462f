#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ostrel app store developers
# SPDX-License-Identifier: LGPL-2.1-or-later

# Chapters 2 and 3 of the demo, inside its sandbox: the session host loads the
# plug-in beside the system app-store daemon and the lock service (the test
# peers, which speak the real protocols) with dunst as the notification
# server; notices, update announcements, the desktop's proxy settings and the
# logging rules each have their effect, checked; then everything stops.
#   session-demo.sh <build directory>
set -euo pipefail
build=$1
here=$(dirname "$0")
source "$here/lib/story.sh"
source "$here/lib/desktop.sh"
source "$here/lib/peers.sh"

scratch=$DEMO_SCRATCH/session
plugin=$build/daemon/libostrel-appstore-session-daemon.so
shot=$build/demo-screenshot.png
host_pid=
stop_all() {
    if [ -n "$host_pid" ]; then
        kill "$host_pid" 2>/dev/null || true
    fi
    desktop_stop
}
trap stop_all EXIT

masked() {
    sed -E 's/(alice:)[^@]*@/\1***@/g'
}
announcement=$(cat <<'ARG'
'["{\"name\": \"Notes\", \"package_name\": \"org.example.notes\"}",
          "{\"name\": \"Viewer\", \"package_name\": \"org.example.viewer\"}"]'
ARG
)
environments_printed() {
    grep -c '^end of environment$' "$scratch/host.out" || true
}
# The host's proxy variables, as it prints its environment on SIGUSR1.
host_proxy_environment() {
    local printed
    printed=$(environments_printed)
    kill -USR1 "$host_pid"
    wait_for more_than "$printed" environments_printed
    awk '/^environment:$/ { block = "" } /^  / { block = block $0 "\n" } END { printf "%s", block }' \
        "$scratch/host.out" | grep -E '^  ([a-z]+_proxy|SOCKS_SERVER)=' | sort
}

chapter "2. The session: the plug-in at work"
say "In a user's session, a session service manager loads plug-ins. Here the"\
    "test host session-plugin-host plays that part, on a private session bus."\
    "A private system bus carries the store's system daemon and the lock"\
    "service: small stand-ins from tests/peers that speak their real D-Bus"\
    "protocols and send the daemon's signals when asked. Notifications go to"\
    "dunst, a real notification server, on a virtual display (Xvfb)."
desktop_start "$scratch" "$build/data/schemas"
start_peer daemon "$build/tests/peers/appstore_daemon_peer"
start_peer lock "$build/tests/peers/lock_service_peer"
echo
say "The system's edition code turns on the relay of the daemon's notices:"
run "echo EditionType=3 > /etc/ostrel-edition"
echo
say "Start the host with the plug-in, the plug-in's debug output off:"
show "QT_LOGGING_RULES='com.ostrel.app-store.session-daemon.debug=false' \\
        session-plugin-host $plugin &"
QT_LOGGING_RULES='com.ostrel.app-store.session-daemon.debug=false' \
    QT_MESSAGE_PATTERN='[%{type}] %{message}' \
    "$build/host/session-plugin-host" "$plugin" > "$scratch/host.out" 2> "$scratch/host.err" &
host_pid=$!
check "the host called KpxRegister, which returned 0" \
    wait_for grep -qx 'KpxRegister: 0' "$scratch/host.out"
check "the plug-in owns com.ostrel.appstore.daemon on the session bus" \
    has_owner com.ostrel.appstore.daemon
check "it told the daemon the session's user and proxy environment" \
    wait_for count_is SetSystemProxy 1
user=$(calls SetSystemProxy | jq -r '.[0]')
echo "      SetSystemProxy(\"$user\", $(calls SetSystemProxy | jq -r '.[1]'))"
pause

say "The store finished installing Notes for $user. The system daemon tells every"\
    "session with its signal sigSystemNotificationSent; its stand-in sends it"\
    "when asked:"
run "$(daemon_control EmitSystemNotificationSent "$(notice 1 Notes org.example.notes "$user")")"
check "a notification went to dunst" wait_for notifications_are 1
show_notification 1
check "it says that Notes was installed" test "$(field 1 1)" = '"Notes" installed successfully'
pause

other=guest
if [ "$user" = guest ]; then
    other=visitor
fi
say "An installation for $other goes out on the same signal to every session;"\
    "this session's bridge passes it over:"
run "$(daemon_control EmitSystemNotificationSent "$(notice 1 Chess org.example.chess "$other")")"
say "(Nothing appears. The next notification shows that nothing came between.)"
pause

say "Updates are ready for two applications. The daemon announces them with"\
    "sigLocalAppsUpgradeNotify:"
run "$(daemon_control EmitLocalAppsUpgradeNotify "$announcement")"
check "a second notification went to dunst" wait_for more_than 1 notification_count
show_notification 2
check "only the update notice came, none for $other" notifications_are 2
check "it announces the updates" test "$(field 2 1)" = 'App Updates are available'
check "it names both applications" test "$(field 2 2)" = '2 apps: Notes, Viewer'
check "it offers the action \"View\"" test "$(field 2 4)" = 'show_detail View'
check "\"View\" opens the store client on its update tab" test "$(field 2 5)" = \
    'x-ostrel-action-show_detail=ostrel-yarl-appstore-client,appstore://ostrel-yarl-appstore-client?tab/update,--from,5b3c9e1f0a7d4c2e9f6b8a1d3e5c7f90 '
today=$(date +%Y%m%d)
wait_for count_is SetConfigByNodeName 1
check "the daemon keeps today's date as the last notice" \
    test "$(calls SetConfigByNodeName)" = "[\"upgradeNoticeTime\",\"$today\"]"
pause

say "A second announcement the same day brings no notice: the bridge asks the"\
    "daemon for the date of the last one, finds today, and stops."
run "$(daemon_control EmitLocalAppsUpgradeNotify "$announcement")"
check "the bridge asked for the date again" wait_for count_is GetConfigByNodeName 2
check "no new notification" notifications_are 2
pause

say "The user sets a proxy in the desktop's settings, with gsettings here, as"\
    "the desktop's proxy panel would:"
run "gsettings set org.gnome.system.proxy.http host 'proxy.example.com'"
run "gsettings set org.gnome.system.proxy.http port 3128"
run "gsettings set org.gnome.system.proxy.http use-authentication true"
run "gsettings set org.gnome.system.proxy.http authentication-user 'alice'"
run "gsettings set org.gnome.system.proxy.http authentication-password 'open sesame'"
run "gsettings set org.gnome.system.proxy mode 'manual'"
check "the daemon was told the new environment" wait_for count_is SetSystemProxy 2
payload=$(calls SetSystemProxy | tail -n 1 | jq -r '.[1]')
echo "      SetSystemProxy(\"$user\", $(masked <<< "$payload"))"
check "it holds the proxy with user and password" \
    grep -q '"http_proxy":"http://alice:open%20sesame@proxy.example.com:3128"' <<< "$payload"
echo
say "The host's environment changed too; programs it starts inherit it. The"\
    "host prints it on SIGUSR1 (the demo masks the password):"
show "kill -USR1 $host_pid"
environment=$(host_proxy_environment)
masked <<< "$environment" | sed 's/^/    /'
check "http_proxy in the host's environment names the proxy" \
    grep -qx '  http_proxy=http://alice:open%20sesame@proxy.example.com:3128' <<< "$environment"
pause

say "The plug-in's debug output has been off so far. The store's \"log_rules\""\
    "setting in dconf overrides the environment's rules as soon as it changes:"
check "no debug output yet" not grep -q '^\[debug\]' "$scratch/host.err"
run "dconf write /ostrel-app-store/org.ostrel.app-store/log_rules \\
        \"'com.ostrel.app-store.session-daemon.debug=true'\""
echo
say "The next proxy change now shows in the host's debug output, password masked:"
run "gsettings set org.gnome.system.proxy.http port 8080"
check "the plug-in wrote a debug line" wait_for grep -q '^\[debug\] System Proxy:' "$scratch/host.err"
grep '^\[debug\]' "$scratch/host.err" | sed 's/^/      /'
check "the line masks the password" \
    grep -q '"http_proxy":"http://alice:\*\*\*@proxy.example.com:8080"' "$scratch/host.err"
check "the password is nowhere in the output" not grep -q sesame "$scratch/host.err"
pause

chapter "3. What the user saw, and a clean stop"
say "A picture of the virtual display:"
run "xwd -root -silent | xwdtopnm -quiet | pnmtopng -quiet > $shot"
check "the screenshot is a PNG" test "$(head -c 4 "$shot" | tail -c 3)" = PNG
say "What dunst shows, from its history once the notifications are closed:"
run "dunstctl close-all"
run "dunstctl history | jq -r '.data[0][] | .summary.data + \"  |  \" + .body.data'"
check "dunst's history holds the two notifications" \
    test "$(dunstctl history | jq '.data[0] | length')" -eq 2
echo
say "At the end of the session the manager stops the host:"
run "kill -TERM $host_pid"
status=0
wait "$host_pid" || status=$?
host_pid=
sed 's/^/      /' "$scratch/host.out" | grep KpxUnRegister
check "the host called KpxUnRegister, which returned 0" \
    grep -qx 'KpxUnRegister: 0' "$scratch/host.out"
check "the host exited with status 0" test "$status" -eq 0
check "com.ostrel.appstore.daemon is gone from the session bus" \
    not has_owner com.ostrel.appstore.daemon
check "two notifications in all: none for $other, none for the second announcement" \
    notifications_are 2
check "the date of the last notice was stored once" count_is SetConfigByNodeName 1
stop_all
echo
say "Everything ran in a private mount namespace with private buses and"\
    "settings; the machine is as it was."
echo "Screenshot of the virtual display: $shot"
