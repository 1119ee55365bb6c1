# Sourced by run-sample and test, which share build/: one configuration for
# it, the parallelism, and builds that show their errors but not a line per
# compiled file. Expects $root, the checkout.

build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
test_jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# configure DIR [CMAKE_OPTION...]: silent unless cmake fails.
configure() {
  local dir="$1"; shift
  mkdir -p "$dir"
  if ! cmake -S "$root" -B "$dir" -G Ninja -DVELMORA_WERROR=ON "$@" >"$dir/configure-output.txt" 2>&1; then
    cat "$dir/configure-output.txt"
    echo "configuring ${dir#"$root"/} failed"
    return 1
  fi
}

# Reads Ninja's output and shows that the build is working: on a terminal its
# progress on one line, wiped when the build ends; elsewhere one line once
# there is something to build. Everything else is left to the log.
follow_build() {
  local name="$1" line started=0 width=""
  # The terminal's width, so that a long line does not wrap.
  [ -t 1 ] && { width="$(stty size <&3 2>/dev/null)"; } 3>&1
  width="${width##* }"
  # A terminal that does not know its size reports 0.
  [[ $width =~ ^[0-9]+$ ]] && [ "$width" -gt 1 ] || width=80
  while IFS= read -r line; do
    [[ $line =~ ^\[[0-9]+/([0-9]+)\]\  ]] || continue
    # Ninja's first step on every run when a folder is globbed.
    [[ $line == *"Re-checking globbed directories"* ]] && continue
    if [ -t 1 ]; then
      printf '\r%s\033[K' "${line:0:width-1}"
    elif [ "$started" -eq 0 ]; then
      echo "building in $name/ (${BASH_REMATCH[1]} steps)"
    fi
    started=1
  done
  if [ -t 1 ] && [ "$started" -eq 1 ]; then printf '\r\033[K'; fi
}

# build DIR [TARGET...]: when the build fails, what Ninja printed apart from
# its progress lines: the failed commands and the compilers' messages.
build() {
  local dir="$1"; shift
  local args=(--build "$dir" -j "$build_jobs")
  local target
  for target in "$@"; do args+=(--target "$target"); done
  local log="$dir/build-output.txt"
  if ! cmake "${args[@]}" 2>&1 | tee "$log" | follow_build "${dir#"$root"/}"; then
    grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" || true
    echo "the build in ${dir#"$root"/} failed (its whole output: $log)"
    return 1
  fi
}
