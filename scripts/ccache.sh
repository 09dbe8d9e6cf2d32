# Sourced by the build scripts: the compiler cache, when ccache is installed.
# Keys are made relative to the checkout, so another clone of the same sources
# (as CI makes) reuses the objects. Sets korvash_launcher to the CMake
# arguments that put ccache in front of the compiler (empty without ccache).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# Depend mode: a miss compiles once, without a separate preprocessor run to
# make the key, so a cold cache (a fresh CI machine) costs no extra time.
export CCACHE_DEPEND=true
# Precompiled headers: a cached object stays valid while the header it was
# made with is the same, whatever the header's time stamps.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
korvash_launcher=()
if command -v ccache >/dev/null 2>&1; then
  korvash_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# korvash_configure DIR ARGS...: configures DIR with these arguments unless it
# was last configured with exactly the same ones.
korvash_configure() {
  local dir=$1
  shift
  local wanted
  wanted=$(printf '%s\n' "$@")
  if [ -f "$dir/build.ninja" ] && [ -f "$dir/.korvash-arguments" ] && [ "$(cat "$dir/.korvash-arguments")" = "$wanted" ]; then
    return 0
  fi
  cmake -S . -B "$dir" -G Ninja "${korvash_launcher[@]}" "$@"
  printf '%s' "$wanted" >"$dir/.korvash-arguments"
}
