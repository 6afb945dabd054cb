# What bench/run.sh and bench/goals.sh share: the tools they need and the peak memory of a run.
# Sourced, not run.

# Installs hyperfine, /usr/bin/time and python3 from Debian's packages where they are missing.
install_missing() {
  local missing=()
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v python3 >/dev/null || missing+=(python3)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  # Their output goes with the progress lines, not with the figures.
  "${sudo[@]}" apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
}

# The largest resident size, in KB, of a shell command run once.
peak_kb() {
  /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -1
}
