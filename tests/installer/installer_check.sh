#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own: installs refused, each with its exit code and
# leaving everything as it was (any folder but the one in Program Files, below a user's folder,
# below a link, or one set on the setup's folder page after its start; the folder in
# Program Files when a user made it; a volume that keeps no access lists), a silent install
# over an earlier version installed elsewhere (its log-on task removed, nothing run from its
# folder; files, shortcut, uninstall entry with the version; the program folder made with its
# owner and access list), a client and a mover started while the setup waits on its folder page
# refused (it holds their names from its check on), an install and an uninstall refused while
# the update mover's lock is held (as update.exe takes it, through machine_state.exe, from
# another spelling of the folder) or while another account's object stands in the mover's or the
# client's name (named with its owner in the system's log, and in the setup's box), the
# installed client started (pointed at a closed port of 127.0.0.1), a second install refused
# while it runs, the installed client updated through its update road (an update host on
# 127.0.0.1 offers a newer brimla.exe; the question answered through the driver channel, whose
# named pipe channel_relay.exe reaches), an install over it that takes what a cut update left and keeps the user's settings, and a silent
# uninstall that takes the program folder, the shortcut, the uninstall entry, the
# start-with-Windows value and the phonebook, and puts back what the client changed on the
# machine (machine_state.exe does what the client does after a log-in or a tick of its box;
# stand_in_service.exe stands for a service the client sets to start automatically).
# Wine keeps neither owners nor access-control lists of files (it reports them from the Unix
# owner and mode): what the installer sets, and that it sets it through a handle opened on the
# folder (never by name) with only the rights it needs, is read from Wine's trace of the calls.
# Usage: installer_check.sh <installer.exe> <version> <work folder> <channel_relay.exe>
#                           <machine_state.exe> <stand_in_service.exe>
set -euo pipefail
setup=$1 version=$2 work=$3 relay=$(realpath "$4")
machine_state=$(realpath "$5") stand_in_service=$(realpath "$6")
src=$(cd "$(dirname "$0")/../.." && pwd)

export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work"
mkdir -p "$work"
client_pid=
relay_pid=
mover_pid=
cleanup() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; fi
  if [ -n "$mover_pid" ]; then kill "$mover_pid" 2>/dev/null || true; fi
  if [ -n "$relay_pid" ]; then kill "$relay_pid" 2>/dev/null || true; fi
  bash "$src/tests/platform/conformance/tls_fixture.sh" stop "$work/update" || true
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
# A write to the channel's relay after it ended fails instead of ending the check.
trap '' PIPE
wineboot --init >/dev/null 2>&1

program="$WINEPREFIX/drive_c/Program Files/Brimla"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/棱枫代理.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimla'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

restore_key='HKLM\Software\Brimla\Restore'
rasman_key='HKLM\System\CurrentControlSet\Services\Rasman\Parameters'
rtbackup='C:\windows\system32\logfiles\wmi\rtbackup'
program_dacl='D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)'
# The program folder's owner (Administrators) and list.
program_security="O:BA$program_dacl"
# Wine's trace of the security calls, for the owners and access-control lists it does not keep;
# with the files and the system calls, for the handles they are set through.
security_trace=-all,trace+advapi,trace+security
handle_trace=$security_trace,trace+file,trace+ntdll
# Whether the trace $1 shows the security of the folder $2 (as the trace writes it: each "\"
# doubled) set through a handle opened on the folder itself, a link there not followed
# (FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT), and never by the folder's name.
set_through_handle() {
  ! grep -qiF "SetNamedSecurityInfoW L\"$2\"" "$1" || return 1
  FOLDER=$2 awk '
    function norm(h) { sub(/^0x/, "", h); sub(/^0+/, "", h); return tolower(h) }
    { split($1, at, ":"); thread = at[1] }
    /:trace:file:CreateFileW L"/ {
      opening[thread] = index(tolower($0), tolower("CreateFileW L\"" ENVIRON["FOLDER"] "\" ")) &&
                        / attributes 0x2200000$/
      next
    }
    /:trace:file:CreateFileW returning / {
      if (opening[thread]) folder[norm($NF)] = 1; else delete folder[norm($NF)]
      opening[thread] = 0
      next
    }
    /:trace:ntdll:NtSetSecurityObject / && (norm($2) in folder) { found = 1 }
    END { exit !found }' "$1"
}
# The rights each opening of the folder $2 (as the trace writes it) in the trace $1 asked for, in
# hexadecimal, one a line.
opened_with() {
  grep -F 'NtCreateFile ' "$1" | grep -iF "name=L\"\\\\??\\\\$2\" " |
    sed -n 's/.* access=\([0-9a-fA-F]*\) .*/\1/p'
}
# Whether an opening of the folder $2 in the trace $1 asked for WRITE_OWNER (yes), or none of
# its openings did, of which there was one at least (no).
asked_owner_right() {
  local access asked=no opened=no
  for access in $(opened_with "$1" "$2"); do
    opened=yes
    if (((16#$access & 0x80000) != 0)); then asked=yes; fi
  done
  [ "$opened" = yes ] && [ "$asked" = "$3" ]
}
fail() { echo "installer check: $*" >&2; exit 1; }
# The values of the key $1 and of every key below it, as `reg query /s` lists them: one look
# through Wine (a program's start, seconds on a busy machine) for all of them.
reg_dump() { wine reg query "$1" /s 2>/dev/null | tr -d '\r'; }
# The data of the value $3 (its name may hold blanks and backslashes) of the key $2 below the
# one dumped in $1 ("" for that key itself).
dump_value() {
  printf '%s\n' "$1" | SUB=$2 NAME=$3 awk '
    /^HKEY_/ {
      if (top == "") top = tolower($0)
      here = tolower($0) == top (ENVIRON["SUB"] == "" ? "" : "\\" tolower(ENVIRON["SUB"]))
      next
    }
    here && match($0, /^ +/) {
      rest = substr($0, RLENGTH + 1)
      name = ENVIRON["NAME"]
      if (index(rest, name) == 1 && match(substr(rest, length(name) + 1), /^ +REG_[A-Z_]+ */)) {
        print substr(rest, length(name) + 1 + RLENGTH)
        exit
      }
    }'
}
# The data of the value $2 of the key $1.
reg_value() { dump_value "$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r')" "" "$2"; }
# Waits up to $1 seconds for the command after it to succeed.
# (Seconds of the clock: a look through Wine takes a second or more itself.)
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# Wine's own processes (its service manager, drivers, the desktop) end soon after the last
# program does and start again with the next, seconds more each time on a busy machine: a
# program that does nothing until it is ended keeps them up. Started first, it starts them with
# its own standard handles: a program they start from the check's shell would pass them
# whatever it holds, which then stays open as long as they run (a pipe's end, whose reader would
# wait for it forever). Started again after each restart of Wine.
keep_wine() {
  wine "$machine_state" keep - </dev/null >"$work/keep.out" 2>&1 &
  kept() { grep -q kept "$work/keep.out"; }
  wait_for 60 kept || fail "Wine's processes did not start ($(cat "$work/keep.out"))"
}
keep_wine
# Ends Wine (its server, and every program with it); no server is no fault here.
end_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w
}

# 0. Installs refused before anything is installed, silently with an exit code, each leaving
# everything as it was. Any folder but "Brimla" in Program Files (7): below the user's profile,
# below a link to Program Files itself (Wine reports a symbolic link as a reparse point, as
# Windows does a junction), and anywhere else.
profile=$(wine cmd /c echo %USERPROFILE% | tr -d '\r')
[[ $profile == 'C:\users\'* ]] || fail "no user profile ($profile)"
ln -s "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/Linked"
refuse() {  # refuse <code> <what> <argument>...: the silent install ends with <code>
  local code=$1 what=$2 rc=0
  shift 2
  WINEDEBUG=$handle_trace${more_trace:-} wine "$setup" /S "$@" 2>"$work/refused.trace" || rc=$?
  [ "$rc" = "$code" ] || fail "an install $what was not refused with $code ($rc)"
  ! grep -qE 'SetNamedSecurityInfoW|:NtSetSecurityObject ' "$work/refused.trace" ||
    fail "the refused install $what set a folder's security"
  ! wine reg query "$uninstall_key" /v DisplayVersion >/dev/null 2>&1 ||
    fail "the refused install $what wrote the uninstall entry"
}
refuse 7 "below the user's profile" "/D=$profile\\Brimla"
refuse 7 "below a link" '/D=C:\Linked\Brimla'
refuse 7 "into another folder" '/D=C:\Apps\Brimla'
[ -z "$(find "$WINEPREFIX/drive_c" -name Brimla)" ] || fail "a refused install made a folder"
rm "$WINEPREFIX/drive_c/Linked"
# ... and a folder put in the setup's read-only folder field after its start (any program on the
# desktop can set it): the install section checks the place again before it writes anything.
WINEDEBUG=$handle_trace wine "$setup" 2>"$work/refused.trace" &
setup_pid=$!
said=$(wine "$machine_state" installer-folder 'C:\Apps\Brimla' | tr -d '\r') ||
  fail "the setup's folder page was not reached"
rc=0
wait "$setup_pid" || rc=$?
[ "$rc" = 7 ] || fail "an install into a folder set on the folder page was not refused with 7 ($rc)"
[[ $said == *'只能安装到'* ]] || fail "the refusal of a folder set on the page said: $said"
! grep -qE 'SetNamedSecurityInfoW|:NtSetSecurityObject ' "$work/refused.trace" ||
  fail "the install into a folder set on the page set a folder's security"
! wine reg query "$uninstall_key" /v DisplayVersion >/dev/null 2>&1 ||
  fail "the install into a folder set on the page wrote the uninstall entry"
[ -z "$(find "$WINEPREFIX/drive_c" -name Brimla)" ] ||
  fail "the install into a folder set on the page made a folder"
# The folder in Program Files found there, as a user may have made it: a link (5), one holding
# a file (5), an empty one owned by the user (6; under Wine every folder's owner is Wine's user
# or, for another Unix owner, Anonymous).
mkdir -p "$WINEPREFIX/drive_c/Apps/Target"
ln -s "$WINEPREFIX/drive_c/Apps/Target" "$program"
refuse 5 "over a link in the program folder's place"
[ -L "$program" ] && [ -z "$(ls -A "$WINEPREFIX/drive_c/Apps/Target")" ] ||
  fail "the refused install changed the link or where it leads"
rm "$program"
mkdir "$program"
echo planted >"$program/version.dll"
refuse 5 "into a folder holding a file"
[ "$(ls -A "$program")" = version.dll ] || fail "the refused install changed what the folder holds"
rm "$program/version.dll"
refuse 6 "into a folder owned by the user"
[ -z "$(ls -A "$program")" ] || fail "the refused install changed the empty folder"
rmdir "$program"
# What the client changes at its start (step 2 below): the IPsec switch (missing), a stopped
# service of demand start, the route-backup folder's access list. Wine's service manager starts
# a service made so only once it has read it back from the registry, at its own next start: one
# of the restarts below.
wine reg add "$rasman_key" /f >/dev/null
cp "$stand_in_service" "$WINEPREFIX/drive_c/stand_in_service.exe"
wine sc create SstpSvc binPath= "C:\\stand_in_service.exe SstpSvc" start= demand >/dev/null ||
  fail "no stand-in service"
# A volume that keeps no access lists (8): drive C: with a FAT32 boot sector on its device, which
# Wine's mount manager reads at its start (from a file inside the drive, so the drive's own).
perl -e '
  my $s = "\0" x 4096;
  substr($s, 0, 11) = "\xEB\x58\x90MSDOS5.0";
  substr($s, 0x0B, 6) = pack("vCvC", 512, 8, 32, 2);    # sector, cluster, reserved, FATs
  substr($s, 0x15, 1) = "\xF8";
  substr($s, 0x20, 8) = pack("VV", 1048576, 1024);      # sectors, sectors per FAT
  substr($s, 0x2C, 4) = pack("V", 2);                   # the root folder: cluster 2
  substr($s, 0x42, 5) = "\x29" . pack("V", 0x1234ABCD); # signature, serial number
  substr($s, 0x47, 19) = "NO NAME    FAT32   ";
  substr($s, 0x1FE, 2) = "\x55\xAA";
  print $s' >"$WINEPREFIX/drive_c/.volume"
ln -s "$WINEPREFIX/drive_c/.volume" "$WINEPREFIX/dosdevices/c::"
end_wine
# The install is the first program after the restart: the mount manager, started with it,
# writes its trace with the install's.
more_trace=,trace+mountmgr refuse 8 "onto a volume without access lists"
grep -qF 'set_volume_info fs_type 0x3,' "$work/refused.trace" ||
  fail "Wine did not take drive C: for a FAT32 volume"
[ ! -e "$program" ] || fail "the install onto a volume without access lists made the folder"
rm "$WINEPREFIX/dosdevices/c::" "$WINEPREFIX/drive_c/.volume"
end_wine
keep_wine

# A version an earlier setup installed elsewhere, with its uninstaller and the log-on task a tick
# of its box registered (and recorded for its uninstaller): the install below removes the task
# and runs nothing from that folder.
mkdir -p "$WINEPREFIX/drive_c/Tools/Brimla"
echo uninstaller >"$WINEPREFIX/drive_c/Tools/Brimla/uninstall.exe"
wine reg add "$uninstall_key" /v InstallLocation /d 'C:\Tools\Brimla' /f >/dev/null
earlier_task=$(wine "$machine_state" autostart 'C:\Tools\Brimla\brimla.exe' | tr -d '\r')
[ -f "$WINEPREFIX/drive_c/windows/system32/tasks/$earlier_task" ] ||
  fail "no log-on task of the earlier version ($earlier_task)"

# 1. Silent install, over the entry of the earlier version elsewhere and with the folder given
# in other letters: it goes to the one place as it is named there. (Separate arguments: the
# folder runs to the end of the command line, unquoted.)
WINEDEBUG=$security_trace,trace+file,trace+process wine "$setup" /S '/D=c:\program' 'files\brimla' \
  2>"$work/install.trace" || fail "the silent install failed ($?)"
# The earlier version's log-on task and its record went; nothing ran from its folder, which
# stays as it was.
[ ! -e "$WINEPREFIX/drive_c/windows/system32/tasks/$earlier_task" ] ||
  fail "the install left the earlier version's log-on task"
! wine reg query "$restore_key\\Autostart" >/dev/null 2>&1 ||
  fail "the install left the record of the earlier version's log-on task"
grep -aq ':process:' "$work/install.trace" || fail "no trace of the processes the install started"
! grep -a ':process:' "$work/install.trace" | grep -qiF 'Tools\\Brimla' ||
  fail "the install ran a program of the earlier version's folder"
[ "$(cat "$WINEPREFIX/drive_c/Tools/Brimla/uninstall.exe")" = uninstaller ] ||
  fail "the install changed the earlier version's folder"
rm -r "$WINEPREFIX/drive_c/Tools"
# The program folder made in one step with Administrators as its owner and Program Files'
# access: its first creation carries that security descriptor.
grep -qF "ConvertStringSecurityDescriptorToSecurityDescriptorW L\"$program_security\"" \
  "$work/install.trace" || fail "the installer asked for another owner or list of the program folder"
made=$(grep -F 'NtCreateFile ' "$work/install.trace" |
  grep -F 'name=L"\\??\\C:\\Program Files\\Brimla" ' | grep -m1 ' disp=2 ' || true)
[ -n "$made" ] || fail "the installer did not make the program folder"
[[ $made != *"sec=(nil)"* ]] || fail "the program folder was made without its security ($made)"
! grep -qiF 'SetNamedSecurityInfoW' "$work/install.trace" ||
  fail "the installer set a security by name"
for f in brimla.exe update.exe brimla.dat service.ini uninstall.exe; do
  [ -f "$program/$f" ] || fail "$f is not in the program folder"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
entry=$(reg_dump "$uninstall_key")
[ "$(dump_value "$entry" "" DisplayVersion)" = "$version" ] ||
  fail "the uninstall entry does not carry the version $version"
[ "$(dump_value "$entry" "" NoModify)" = 0x1 ] || fail "the uninstall entry is incomplete"
folder_id=$(dump_value "$entry" "" ProgramFolderId)
[[ $folder_id =~ ^-?[0-9]+-[0-9]+-[0-9]+$ ]] ||
  fail "the uninstall entry does not name the program folder's identity ($folder_id)"
[ "$(dump_value "$entry" "" InstallLocation)" = 'C:\Program Files\Brimla' ] ||
  fail "the uninstall entry does not name the program folder as Program Files names it"
installed_md5=$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)

client_name=BBE646FA-635C-469E-B42C-958DC49CBAA9
mover_name=$(wine "$machine_state" mover-name 'C:\Program Files\Brimla' | tr -d '\r')
[[ $mover_name == BrimlaUpdateMover-* ]] || fail "no name of the mover's lock ($mover_name)"

# The setup holds the client's and the mover's names from its check until it ends: a client and
# a mover started while its folder page waits find them held. The client says so in its box
# ("提示", drawn by the kit: no text to read) and ends before it opens its log; the mover's lock,
# taken through the mover's own code, is refused.
wine "$setup" </dev/null >/dev/null 2>&1 &
setup_pid=$!
[ "$(wine "$machine_state" installer-page wait | tr -d '\r')" = shown ] ||
  fail "the setup's folder page was not reached"
rc=0
wine "$machine_state" mover-lock 'C:\Program Files\Brimla' </dev/null >"$work/mover.out" 2>&1 ||
  rc=$?
[ "$rc" = 1 ] && grep -q '^MoverLock: 183 ' "$work/mover.out" ||
  fail "a mover started while the setup waits was not refused ($rc: $(cat "$work/mover.out"))"
wine "C:\\Program Files\\Brimla\\brimla.exe" >"$work/client.out" 2>&1 &
client_pid=$!
box=$(wine "$machine_state" box brimla.exe | tr -d '\r') ||
  fail "a client started while the setup waits showed no box"
[ "$(head -n 1 <<<"$box")" = 提示 ] || fail "a client started while the setup waits showed: $box"
wait "$client_pid" || fail "the client started while the setup waits ended with $?"
client_pid=
[ ! -e "$program/log" ] || fail "a client started while the setup waits ran"
wine "$machine_state" installer-page cancel >/dev/null || fail "the setup could not be cancelled"
wait "$setup_pid" || true

# The update mover at work: the client gave up its name to start it, and it holds a lock of its
# own (taken here through the client's own code, as update.exe takes it, from another spelling
# of the folder: one folder has one lock). An install and an uninstall are refused as while the
# client runs (3), and change nothing; so they are while another account's object stands in the
# mover's or the client's name (made first, owned by a user: it cannot be told from a holder).
# Each refusal names the object in the global namespace (Wine has no private one) and its owner
# in the system's log (Wine writes it in its trace); the setup's box names another account's.
# (The uninstaller is run in place, "_?=", to give its exit code.)
squatter=S-1-5-21-1-2-3-1001 # the user that machine_state.exe's squat makes the owner
refused_while() {  # refused_while <what> <name> <owner> <machine_state command> <argument>
  local what=$1 name=$2 owner=$3 rc run
  rm -f "$work/holder_in" && mkfifo "$work/holder_in"
  wine "$machine_state" "$4" "$5" <"$work/holder_in" >"$work/holder.out" 2>&1 &
  mover_pid=$!
  exec 5>"$work/holder_in"
  # The FIFO's writer stays with this shell alone: a program started with it would keep the
  # holder from ever seeing its input end while it runs.
  {
    holds() { grep -q held "$work/holder.out"; }
    wait_for 60 holds || fail "$what was not taken ($(cat "$work/holder.out"))"
    for run in install uninstall; do
      rc=0
      if [ "$run" = install ]; then
        WINEDEBUG=warn+eventlog wine "$setup" /S 2>"$work/refusal.log" || rc=$?
      else
        WINEDEBUG=warn+eventlog wine "C:\\Program Files\\Brimla\\uninstall.exe" /S \
          '_?=C:\Program' 'Files\Brimla' 2>"$work/refusal.log" || rc=$?
      fi
      [ "$rc" = 3 ] || fail "an $run while $what was not refused ($rc)"
      grep -a ':ReportEventW ' "$work/refusal.log" | grep -F "Global\\\\$name" | grep -qF "$owner" ||
        fail "the refused $run while $what did not log the name and its owner $owner"
    done
    if [ "$owner" = "$squatter" ] && [ "$name" = "$client_name" ]; then
      wine "$setup" </dev/null >/dev/null 2>&1 &
      setup_pid=$!
      said=$(wine "$machine_state" box "$(basename "$setup")" | tr -d '\r') ||
        fail "the setup showed no box while $what"
      rc=0
      wait "$setup_pid" || rc=$?
      [ "$rc" = 3 ] && [[ $said == *正在运行*"Global\\$name"*"$owner"* ]] ||
        fail "the setup's box while $what said ($rc): $said"
    fi
    [ "$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)" = "$installed_md5" ] &&
      [ -f "$program/uninstall.exe" ] && [ -f "$shortcut" ] &&
      [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] ||
      fail "an install or uninstall while $what changed the installed version"
  } 5>&-
  exec 5>&-
  wait "$mover_pid" || fail "the holder of $what ended with $?"
  mover_pid=
}
refused_while "the mover works" "$mover_name" S-1-5-32-544 mover-lock '\\?\c:\PROGRAM FILES\brimla'
refused_while "another account holds the mover's name" "$mover_name" "$squatter" squat "$mover_name"
refused_while "another account holds the client's name" "$client_name" "$squatter" \
  squat "$client_name"

mkdir -p "$WINEPREFIX/drive_c/windows/system32/logfiles/wmi/rtbackup"
rtbackup_dacl=$(wine "$machine_state" dacl "$rtbackup" | tr -d '\r')
[[ $rtbackup_dacl == D:* ]] || fail "the route-backup folder has no access list ($rtbackup_dacl)"

# 2. The installed client runs; a second install is refused and changes nothing.
{
  echo "[HOST]"
  for k in API PUSH UPDATE UPDATE_FALLBACK PAY PAY2 SITE SITE2 LOG CHAT; do echo "$k=127.0.0.1:9"; done
  echo "BACKUP=127.0.0.1"
  echo "PUBLIC_IP_URL=http://127.0.0.1:9/"
} >"$program/service.ini"
before=$(stat -c %Y "$program/brimla.exe")
wine "C:\\Program Files\\Brimla\\brimla.exe" >"$work/client.out" 2>&1 &
client_pid=$!
# The client holds its single-instance name before it opens its log.
has_log() { compgen -G "$program/log/*" >/dev/null; }
wait_for 120 has_log || fail "the installed client did not start (no log)"
rc=0
wine "$setup" /S || rc=$?
[ "$rc" = 3 ] || fail "an install over the running client was not refused ($rc)"
kill -0 "$client_pid" 2>/dev/null || fail "the installed client did not keep running"
[ "$(stat -c %Y "$program/brimla.exe")" = "$before" ] || fail "the refused install changed the program"
grep -q '127.0.0.1:9' "$program/service.ini" || fail "the refused install replaced service.ini"
# The client's start changed the machine, recording each setting as it was.
recorded() {
  record=$(reg_dump "$restore_key")
  [ -n "$(dump_value "$record" Services SstpSvc)" ] &&
    [ -n "$(dump_value "$record" "" ProhibitIpSec)" ] &&
    [ -n "$(dump_value "$record" Folders "$rtbackup")" ]
}
wait_for 60 recorded || fail "the client's start recorded nothing for the uninstaller"
[ "$(reg_value "$rasman_key" ProhibitIpSec)" = 0x1 ] || fail "the client did not set ProhibitIpSec"
[ "$(dump_value "$record" "" ProhibitIpSec)" = absent ] || fail "ProhibitIpSec recorded wrong"
[ "$(reg_value 'HKLM\System\CurrentControlSet\Services\SstpSvc' Start)" = 0x2 ] ||
  fail "the client did not set the stopped service to start automatically"
[ "$(dump_value "$record" Services SstpSvc)" = 0x3 ] || fail "the start type recorded wrong"
[ "$(dump_value "$record" Folders "$rtbackup")" = "$rtbackup_dacl" ] ||
  fail "the route-backup folder's list recorded wrong"
kill "$client_pid"
wait "$client_pid" 2>/dev/null || true
client_pid=

# 3. The update road: the client finds a newer version on its update host, asks, downloads it,
# and the mover replaces brimla.exe and starts it again, which shows the new version.
bash "$src/tests/platform/conformance/tls_fixture.sh" start-web "$work/update" >/dev/null
port=$(cat "$work/update/port")
next=${version%?}$([ "${version: -1}" = 9 ] && echo 8 || echo 9)
# The new program: the installed one with every copy of its version text (narrow and UTF-16)
# raised.
VERSION_FROM=$version VERSION_TO=$next perl -0777 -pe '
  BEGIN { ($f, $t) = @ENV{qw(VERSION_FROM VERSION_TO)}; ($wf, $wt) = map { join "\0", split(//), "" } $f, $t }
  s/\Q$f\E/$t/g; s/\Q$wf\E/$wt/g' "$program/brimla.exe" >"$work/brimla-next.exe"
new_md5=$(md5sum <"$work/brimla-next.exe" | cut -d' ' -f1)
[ "$new_md5" != "$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)" ] || fail "no new program made"
reply() {  # reply <path under www> <file>: the whole HTTP reply the server sends for it
  mkdir -p "$(dirname "$work/update/www/$1")"
  { printf 'HTTP/1.0 200 OK\r\nContent-Length: %s\r\nConnection: close\r\n\r\n' "$(stat -c %s "$2")"
    cat "$2"; } >"$work/update/www/$1"
}
printf '<?xml version="1.0" encoding="utf-8"?>\n<update>\n  <url>https://127.0.0.1:%s/files/</url>\n  <file md5="%s" path="brimla.exe"/>\n</update>\n' \
  "$port" "$new_md5" >"$work/autoupdate.xml"
reply autoupdate.xml "$work/autoupdate.xml"
reply files/brimla.exe "$work/brimla-next.exe"
cp "$work/update/ca.pem" "$program/update-ca.pem"
{
  echo "[HOST]"
  for k in API PUSH PAY PAY2 SITE SITE2 LOG CHAT; do echo "$k=127.0.0.1:9"; done
  echo "UPDATE=127.0.0.1:$port"
  echo "UPDATE_FALLBACK=127.0.0.1:$port"
  echo "BACKUP=127.0.0.1"
  echo "PUBLIC_IP_URL=http://127.0.0.1:9/"
  echo "[UPDATE]"
  echo "CA_FILE=C:\\Program Files\\Brimla\\update-ca.pem"
} >"$program/service.ini"
pipe="\\\\.\\pipe\\brimla-installer-check-$$"
# The channel is named by the test settings file in the program folder (never the environment).
printf '{"driverChannel": "%s"}\n' "${pipe//\\/\\\\}" >"$program/platform-test.json"
(cd "$program" && exec wine "C:\\Program Files\\Brimla\\brimla.exe") \
  >"$work/client-update.out" 2>&1 &
client_pid=$!
# The channel through the relay; a new relay once the mover's restart holds the pipe again, on
# FIFOs of its own (the old relay may hold the old ones a while).
channels=0
open_channel() {
  { exec 3>&- 4<&-; } 2>/dev/null || true
  channels=$((channels + 1))
  local to="$work/to_relay.$channels" from="$work/from_relay.$channels"
  mkfifo "$to" "$from"
  wine "$relay" "$pipe" 120000 <"$to" >"$from" 2>/dev/null &
  relay_pid=$!
  exec 3>"$to" 4<"$from"
  local hello
  read -r -t 150 hello <&4 && [[ $hello == *connected* ]]
}
cmd() {
  local reply
  echo "$1" >&3 2>/dev/null || return 1
  read -r -t 60 reply <&4 || return 1
  echo "$reply"
}
shown() { cmd windows | grep -q "\"layout\":\"LAYOUT:$1\",[^}]*\"shown\":true"; }
text_of() { cmd "find $1 $2" | sed -n 's/.*"text":"\([^"]*\)".*/\1/p'; }
open_channel || fail "the installed client's driver channel did not come up"
wait_for 90 shown XML_BACKBOX || fail "the installed client did not offer the update"
cmd "click XML_BACKBOX btn_updater_ok" | grep -q '"ok":true' || fail "the update was not accepted"
# The client hands over to the mover and ends; the mover starts the new program.
ended() { ! kill -0 "$client_pid" 2>/dev/null; }
wait_for 120 ended || fail "the client did not end for the update"
wait "$client_pid" || fail "the client ended with $? for the update"
client_pid=
# The old relay ends at the end of its input, which the new channel closes.
open_channel || fail "the updated client's driver channel did not come up"
updated() { [ "$(text_of XML_LOGIN txt_login_infro)" = "自动更新完成" ]; }
wait_for 60 updated || fail "the updated client does not say the update is done"
[ "$(text_of XML_LOGIN txt_version)" = "v$next" ] || fail "the updated client does not show v$next"
[ "$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)" = "$new_md5" ] || fail "brimla.exe was not replaced"
[ ! -e "$program/move.xml" ] || fail "the mover left move.xml"
[ ! -e "$program/autoTemp/brimla.exe" ] || fail "the download was left in autoTemp"
for f in update.exe brimla.dat service.ini uninstall.exe; do
  [ -f "$program/$f" ] || fail "$f went from the program folder in the update"
done
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Program Files\Brimla' ] ||
  fail "the update changed the uninstall entry"
cmd "click XML_LOGIN btn_close" >/dev/null || true
gone() { ! cmd windows >/dev/null; }
wait_for 60 gone || fail "the updated client did not end"
exec 3>&- 4<&-
wait "$relay_pid" 2>/dev/null || true
relay_pid=
rm -f "$program/update-ca.pem" "$program/platform-test.json"

# 4. An install over the installed version, as a user quitting the client would run it after an
# update that was cut short: the journal, the files it kept aside, its download and its move
# list go (else the next start would roll the old program back over the new); the user's
# settings stay; the folder keeps its owner and list, set again together.
echo journal >"$program/.update-journal"
echo digest >"$program/.update-journal-told"
mkdir -p "$program/.update-kept/lang" "$program/.update-kept-2" "$program/autoTemp"
echo old >"$program/.update-kept/brimla.exe"
echo old >"$program/.update-kept/lang/zh.xml"
echo old >"$program/.update-kept-2/update.exe"
echo new >"$program/autoTemp/brimla.exe"
echo '<update/>' >"$program/move.xml"
printf '[INFOR]\r\nAUTO=0\r\n' >"$program/user.ini"
echo settings >"$program/config.dat"
# The updated client may still be ending: the installer refuses while it runs.
for _ in 1 2 3 4 5; do
  rc=0
  WINEDEBUG=$handle_trace wine "$setup" /S 2>"$work/reinstall.trace" || rc=$?
  [ "$rc" = 3 ] || break
  sleep 2
done
[ "$rc" = 0 ] || fail "the install over the installed version failed ($rc)"
for f in .update-journal .update-journal-told .update-kept .update-kept-2 autoTemp move.xml; do
  [ ! -e "$program/$f" ] || fail "the install over the installed version left $f"
done
[ "$(cat "$program/config.dat")" = settings ] && grep -q 'AUTO=0' "$program/user.ini" ||
  fail "the install over the installed version lost the user's settings"
[ "$(md5sum <"$program/brimla.exe" | cut -d' ' -f1)" = "$installed_md5" ] ||
  fail "the install over the installed version did not put its program in place"
grep -qF "ConvertStringSecurityDescriptorToSecurityDescriptorW L\"$program_security\"" \
  "$work/reinstall.trace" && set_through_handle "$work/reinstall.trace" 'C:\\Program Files\\Brimla' ||
  fail "the install over the installed version did not set the folder's owner and list again through a handle"
# OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
grep -qE ':NtSetSecurityObject 0x[0-9a-f]+ 0x80000005 ' "$work/reinstall.trace" ||
  fail "the install over the installed version set other parts of the folder's security"
asked_owner_right "$work/reinstall.trace" 'C:\\Program Files\\Brimla' yes ||
  fail "the install over the installed version did not open the folder to set its owner"
[ "$(reg_value "$uninstall_key" ProgramFolderId)" = "$folder_id" ] ||
  fail "the install over the installed version recorded another folder"

# 5. What the client leaves for the uninstaller: the start-with-Windows value and a phonebook.
wine reg add "$run_key" /v brimla /d "\"C:\\Program Files\\Brimla\\brimla.exe\"" /f >/dev/null
printf '[BRIMLAIKE]\r\nPhoneNumber=127.0.0.1\r\n' >"$program/Skin.dat"
mkdir -p "$program/log"
echo kept >"$program/log/log.log"
# The files two updates kept aside.
mkdir -p "$program/.update-kept/bin" "$program/.update-kept-2"
echo old >"$program/.update-kept/bin/core.dll"
echo old >"$program/.update-kept-2/brimla.exe"
# ... and the journal of one that was cut short.
echo journal >"$program/.update-journal"
# The CA after a log-in, narrowed to the tunnels' use, and the log-on task of a tick.
thumbprint=$(openssl base64 -d <"$src/res/crt/114.crt" | sha1sum | cut -d' ' -f1 | tr a-f A-F)
[ "$(wine "$machine_state" install-ca "$src/res/crt/114.crt" | tr -d '\r')" = 0 ] ||
  fail "the CA was not installed"
[ "$(wine "$machine_state" usages "$thumbprint" | tr -d '\r')" = \
  "1.3.6.1.5.5.7.3.1 1.3.6.1.5.5.8.2.2" ] || fail "the installed CA is not narrowed"
task=$(wine "$machine_state" autostart 'C:\Program Files\Brimla\brimla.exe' | tr -d '\r')
[ -f "$WINEPREFIX/drive_c/windows/system32/tasks/$task" ] || fail "no log-on task ($task)"
# A list the record names for a folder outside the Windows folder (one a user may have made):
# the uninstaller leaves it. (A link inside the Windows folder is not shown here: Wine's
# CreateFileW drops FILE_FLAG_OPEN_REPARSE_POINT and follows it.)
wine reg add "$restore_key\\Folders" /v 'C:\Apps\Target' /d 'D:P(A;OICI;FA;;;WD)' /f >/dev/null

# 6. Silent uninstall (the uninstaller runs from a copy of itself: wait for the folder to go).
uninstalled() { [ ! -e "$program" ] && ! wine reg query "$uninstall_key" >/dev/null 2>&1; }
# The updated client, no child of this check, may still be ending when its channel is gone: the
# uninstaller refuses while it runs, so it is tried again.
for _ in 1 2 3; do
  WINEDEBUG=$handle_trace wine "C:\\Program Files\\Brimla\\uninstall.exe" /S \
    2>"$work/uninstall.trace" || fail "the silent uninstall failed ($?)"
  if wait_for 60 uninstalled; then break; fi
  # A refused uninstall removed nothing; anything else is a fault of its own.
  [ -f "$program/brimla.exe" ] && [ -f "$program/uninstall.exe" ] || break
done
uninstalled || fail "the uninstall left the program folder or its entry"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu shortcut"
[ -z "$(reg_value "$run_key" brimla)" ] || fail "the uninstall left the start-with-Windows value"
# What the client changed is put back, what it added is gone, and so is the record.
rasman=$(reg_dump "$rasman_key")
grep -q '^HKEY_' <<<"$rasman" || fail "no RAS manager's parameters"
[ -z "$(dump_value "$rasman" "" ProhibitIpSec)" ] || fail "the uninstall left ProhibitIpSec"
! grep -qi '\\ProhibitIpSec$' <<<"$rasman" || fail "the uninstall left the client's ProhibitIpSec key"
[ "$(reg_value 'HKLM\System\CurrentControlSet\Services\SstpSvc' Start)" = 0x3 ] ||
  fail "the uninstall did not put back the service's start type"
grep -qF "ConvertStringSecurityDescriptorToSecurityDescriptorW L\"$rtbackup_dacl\"" \
  "$work/uninstall.trace" && set_through_handle "$work/uninstall.trace" "${rtbackup//\\/\\\\}" ||
  fail "the uninstall did not put back the route-backup folder's list through a handle"
# The record holds the list only: the folder is opened without the right to change its owner,
# which an administrator may not hold there.
asked_owner_right "$work/uninstall.trace" "${rtbackup//\\/\\\\}" no ||
  fail "the uninstall asked for the route-backup folder's owner right ($(opened_with \
    "$work/uninstall.trace" "${rtbackup//\\/\\\\}" | tr '\n' ' '))"
! grep -qiF 'CreateFileW L"C:\\Apps\\Target"' "$work/uninstall.trace" ||
  fail "the uninstall opened a folder outside the Windows folder to set its list"
[ ! -e "$WINEPREFIX/drive_c/windows/system32/tasks/$task" ] ||
  fail "the uninstall left the log-on task"
[ "$(wine "$machine_state" has-ca - | tr -d '\r')" = 0 ] || fail "the uninstall left the CA"
! wine reg query "$restore_key" >/dev/null 2>&1 || fail "the uninstall left its record"
echo "installer check: passed"
