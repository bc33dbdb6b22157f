#!/usr/bin/env bash
# The Wine environment the Windows tests run in, kept in the build tree so
# nothing depends on the caller's HOME or ~/.wine. Headless: Wine's null
# graphics driver creates windows and draws with GDI without any X display.
#   wine-env.sh start PREFIX   create the prefix once, start and warm up its wineserver
#   wine-env.sh stop PREFIX    stop the wineserver
#   wine-env.sh run PREFIX PROGRAM [ARGS...]   run a Windows program in the prefix
set -euo pipefail
command="${1:?start, stop or run}"
prefix="$(mkdir -p "${2:?prefix}" && cd "$2" && pwd)"
shift 2

export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# A crash exits non-zero instead of waiting in the debugger; no Mono or Gecko prompts.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C.UTF-8

# Wine's services outlive the command that started them; they must not keep
# the caller's output pipes (ctest waits for those to close).
quiet() { "$@" </dev/null >/dev/null 2>&1; }

case "$command" in
  start)
    if [[ ! -f "$prefix/.marvex-ready" ]]; then
      quiet wineboot -i || true
      quiet wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
      # Debian's Wine does not find its own fonts otherwise.
      fonts="$prefix/drive_c/windows/Fonts"
      mkdir -p "$fonts"
      cp -f /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
      quiet wineserver -k || true
      quiet wineserver -w || true
      touch "$prefix/.marvex-ready"
    fi
    # A persistent server, warmed up, so Wine's services do not hold the
    # output pipes of the tests that follow.
    quiet wineserver -p || true  # (already running: fine)
    quiet wine cmd /c exit || true
    ;;
  stop)
    quiet wineserver -k || true
    quiet wineserver -w || true
    ;;
  run)
    exec wine "$@"
    ;;
  *)
    echo "wine-env.sh: unknown command $command" >&2
    exit 2
    ;;
esac
