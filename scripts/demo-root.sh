# Shared by scripts/demo and the end-to-end cases (tests/e2e/run-case); source it with `here`
# set to the repository root.
#
#   start_server ROOT SERVER [options...]   authserverd (or authserverd.exe, under Wine) on a
#                                           free loopback port, with the sample accounts unless
#                                           the options name others; sets server_pid and port
#                                           (ROOT/server.log)
#   stop_server [PID]                       ends that server (the last one started by default)
#   use_host native|windows BIN             defines winpath, hostpath and run_host for that build
#   write_root ROOT BIN SERVER_LINES        the component registry ROOT/Mosri.ini (factory,
#                                           AuthAccount.dll, root path, log settings) and the
#                                           server list ROOT/config/OndiSvrs.xml

start_server() {
  local root=$1 program=$2
  shift 2
  local args=(--listen 127.0.0.1:0 "$@")
  case " $* " in
    *" --accounts "* | *" --accounts="*) ;;
    *) args+=(--accounts "$here/samples/accounts.ini") ;;
  esac
  mkdir -p "$root/config" "$root/logs"
  if [[ $program == *.exe ]]; then
    # A background job of a script ignores SIGINT; the Windows server gets it back, so that
    # SIGINT reaches it as Ctrl+C at its console does.
    perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$here/scripts/wine-run" "$program" "${args[@]}" \
      >"$root/server.log" 2>&1 &
  else
    "$program" "${args[@]}" >"$root/server.log" 2>&1 &
  fi
  server_pid=$!
  port=""
  # Its first line names the port (a Windows console program ends its lines in CR LF); Wine may
  # take some seconds to start on a busy machine.
  for _ in $(seq 1 600); do
    port=$(sed -n '1s/^listening .*:\([0-9][0-9]*\)\r\{0,1\}$/\1/p' "$root/server.log")
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$root/server.log"
  echo "the server did not start" >&2
  return 1
}

stop_server() {
  local pid=${1:-${server_pid:-}}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

use_host() {
  host_bin=$2
  if [ "$1" = windows ]; then
    winpath() { "$here/scripts/wine-run" winepath -w "$1" 2>/dev/null; }
    hostpath() { winpath "$1"; }
    run_host() { "$here/scripts/wine-run" "$host_bin/authhost.exe" "$@"; }
  else
    # The module and the framework get Windows-form paths, as on Windows; the host program
    # opens its own files (the answers) with the C library.
    winpath() { printf '%s' "$1" | tr '/' '\\'; }
    hostpath() { printf '%s' "$1"; }
    run_host() { "$host_bin/authhost" "$@"; }
  fi
}

write_root() {
  local root=$1 bin=$2 servers=$3
  cat >"$root/Mosri.ini" <<INI
[361]
DLL=$(winpath "$bin/MosFact.dll")

[1250]
DLL=$(winpath "$bin/AuthAccount.dll")

[mosri_rootpath]
mosri_rootpath_data=$(winpath "$root")

[Log]
File=logs\\mosri.log
DebugLevels=0
FileLevels=3
INI
  cat >"$root/config/OndiSvrs.xml" <<XML
<?xml version="1.0" encoding="utf-8"?>
<Servers>
  <AuthServer>
$servers
  </AuthServer>
</Servers>
XML
}
