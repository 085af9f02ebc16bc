# The environment of the project's Wine prefix, shared by scripts/wine-run and
# scripts/wine-session; source it with `here` set to the repository root. The prefix lives in
# the build folder of the windows preset; LANG selects code page 936. WINEDEBUG may be set by
# the caller (e.g. +debugstr to see the debugger output).
: "${WINEPREFIX:=$here/build/windows/wineprefix}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml=" LANG=zh_CN.UTF-8
