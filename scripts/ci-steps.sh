# Sourced by .ci/run: runs its steps, times each, and runs a step beside the
# others where it mostly waits (on the network, on sleeps) rather than computes.
#   step <name> <command...>      in the foreground; a failure ends CI
#   beside <name> <command...>    in the background, its output kept in a log
#   await <name>                  waits for a step started with `beside`, shows its
#                                 output; its failure ends CI
#   work <name> <command...>      a step that only computes (no X display, no
#                                 installs): beside the others on a machine of 8 cores
#                                 or more, with its share of them; in the foreground on
#                                 a smaller one, where running side by side gains nothing
#   await_work                    waits for every `work` step started beside
#   steps_done                    the table of times, at the end

ci_times=()
declare -A ci_beside_pid=() ci_beside_log=()
ci_logs=$(mktemp -d)
trap 'rm -rf "$ci_logs"' EXIT

ci_time() { # ci_time <name> <started at>
  ci_times+=("$(printf '%6d s  %s' $((SECONDS - $2)) "$1")")
}

ci_failed() {
  echo "==== CI: step $1 FAILED" >&2
  steps_done >&2
  exit 1
}

step() {
  local name=$1 started=$SECONDS
  shift
  echo "==== CI: $name"
  "$@" || ci_failed "$name"
  ci_time "$name" "$started"
}

beside() {
  local name=$1
  shift
  echo "==== CI: $name, beside the next steps"
  ci_beside_log[$name]="$ci_logs/$name.log"
  # Its own time, not the time until it is awaited.
  (
    started=$SECONDS
    status=0
    "$@" || status=$?
    echo $((SECONDS - started)) >"${ci_beside_log[$name]}.time"
    exit "$status"
  ) >"${ci_beside_log[$name]}" 2>&1 &
  ci_beside_pid[$name]=$!
}

await() {
  local name=$1 status=0
  wait "${ci_beside_pid[$name]}" || status=$?
  echo "==== CI: $name (ran beside)"
  cat "${ci_beside_log[$name]}"
  [ "$status" -eq 0 ] || ci_failed "$name"
  ci_times+=("$(printf '%6d s  %s (beside)' "$(cat "${ci_beside_log[$name]}.time")" "$name")")
}

ci_work=()
work() {
  if [ "$(nproc)" -lt 8 ]; then
    step "$@"
    return
  fi
  ci_work+=("$1")
  CMAKE_BUILD_PARALLEL_LEVEL=$(( $(nproc) / 3 )) beside "$@"
}

await_work() {
  local name
  for name in "${ci_work[@]}"; do await "$name"; done
  ci_work=()
}

steps_done() {
  echo "==== CI: time of each step, on $(nproc) cores"
  printf '%s\n' "${ci_times[@]}"
}
