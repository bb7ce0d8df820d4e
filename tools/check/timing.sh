# Timing helpers of the check scripts (sourced): the best wall time of five runs
# of a command, and its peak memory.
best() {
  local b=""
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" > /dev/null
    t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
  done
  echo "$b ms"
}
peak() { /usr/bin/time -f %MkB "$@" 2>&1 >/dev/null | tail -1; }
