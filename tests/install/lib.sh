# Shared by the installation checks; sourced, not run.
#
# The test registration hands over, through the environment:
#   VELMORA_BUILD_DIR      the build tree to install or package
#   VELMORA_BINARIES       the programs this configuration builds (space-separated)
#   VELMORA_DESKTOP        ON when the desktop program and its integration are built
#   VELMORA_VERSION        the project version (M.m.r)
#   VELMORA_PRERELEASE     the pre-release number (0 for a release)
#   CMAKE_COMMAND, CPACK_COMMAND

set -euo pipefail

APP_ID=example.velmora.Velmora
ICON_SIZES=(16 22 24 32 48 64 128 256 512)
MIME_TYPES=(image/jpeg image/tiff image/vnd.adobe.photoshop application/postscript
            image/x-eps application/eps
            image/heic image/heif image/avif image/jxl image/png image/webp
            image/x-canon-cr3 image/x-fuji-raf image/x-olympus-orf image/x-panasonic-rw2)

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the test: 0 when no check failed.
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

has_binary() {
  local b
  for b in $VELMORA_BINARIES; do
    [[ "$b" == "$1" ]] && return 0
  done
  return 1
}

desktop_on() {
  [[ "${VELMORA_DESKTOP^^}" =~ ^(ON|1|TRUE|YES)$ ]]
}

# The version that the package and the metainfo state: 1.0.0, or 1.0.0~betaN
# for a pre-release, which Debian orders before the release.
package_version() {
  if ((VELMORA_PRERELEASE > 0)); then
    echo "${VELMORA_VERSION}~beta${VELMORA_PRERELEASE}"
  else
    echo "$VELMORA_VERSION"
  fi
}

# Every file that an installation holds, relative to its prefix, sorted.
expected_files() {
  {
    local b size
    for b in $VELMORA_BINARIES; do
      echo "bin/$b"
    done
    if desktop_on; then
      echo "share/applications/velmora.desktop"
      echo "share/metainfo/$APP_ID.metainfo.xml"
      echo "share/icons/hicolor/scalable/apps/velmora.svg"
      for size in "${ICON_SIZES[@]}"; do
        echo "share/icons/hicolor/${size}x${size}/apps/velmora.png"
      done
      echo "share/man/man1/velmora.1.gz"
    fi
    if has_binary velmora-caption; then
      echo "share/man/man1/velmora-caption.1.gz"
    fi
    if has_binary velmora-kwin; then
      echo "share/applications/velmora-kwin.desktop"
    fi
    echo "share/doc/velmora/copyright"
  } | LC_ALL=C sort
}

# A fresh temporary folder, removed when the test ends.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install-test.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
}

# install_tree PREFIX: cmake --install of the build tree into PREFIX.
install_tree() {
  local log="$scratch/install.log"
  mkdir -p "$1"
  if ! "$CMAKE_COMMAND" --install "$VELMORA_BUILD_DIR" --prefix "$1" >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: cmake --install into $1 failed" >&2
    exit 1
  fi
}
