# Sourced by the scripts that run programs needing an X display. start_display starts an Xvfb
# server that takes the first free display number itself (-displayfd): servers started side by
# side never race for one number, as `xvfb-run -a` does. The server never resets (-noreset): by
# default it starts afresh whenever its last client leaves, and a program connecting meanwhile,
# as one of many tests started one after the other does now and then, is refused ("could not
# connect to display"). It exports DISPLAY and leaves the server's process id in display_pid, for
# the caller to stop it.
start_display() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
  display_pid=$!
  for _ in $(seq 300); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$display_file" ]; then
    rm -f "$display_file"
    echo "Error: Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  rm -f "$display_file"
}
