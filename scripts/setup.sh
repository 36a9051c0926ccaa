#!/usr/bin/env bash
# Installs the Debian 12 packages the editor needs to build, run and test.
# Idempotent: only missing packages are installed, so a second run costs a dpkg query.
set -euo pipefail

packages=(
  build-essential binutils lld cmake ninja-build ccache pkg-config git python3 clang-format procps
  qtbase5-dev qtbase5-private-dev qtbase5-dev-tools libqt5svg5-dev qttools5-dev-tools
  libqt5svg5 libqt5opengl5-dev qt5-image-formats-plugins qttranslations5-l10n libxcb1-dev
  libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libswresample-dev libswscale-dev zlib1g-dev
  ffmpeg
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev libdrm-dev libva-dev
  libpulse-dev pulseaudio pulseaudio-utils sox libfontconfig-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev melt
  xvfb xauth locales dbus-daemon python3-dbusmock openbox x11-utils xdotool xcompmgr x11-apps
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core
  fonts-comic-neue fonts-noto-core fonts-open-sans fonts-cabin fonts-ebgaramond fonts-wine fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The audio filter tests configure their graphs under a Russian numeric locale (decimal comma), the
# one the editor's users run: generate it once.
ensure_russian_locale() {
  if locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    return 0
  fi
  local sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  if ! grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ru_RU.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  fi
  $sudo_cmd locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_russian_locale
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
ensure_russian_locale
