# What ./run, ./run-tests and .ci/run share. Everything here writes to standard error only.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# As many jobs as there are cores, but no more than have a gigabyte each; QUORVEL_JOBS sets another number.
jobs=${QUORVEL_JOBS:-}
[[ -n $jobs ]] || jobs=$(awk -v cores="$(nproc)" '/^MemTotal/ { n = int($2 / 1e6); print (n < 1 ? 1 : n < cores ? n : cores) }' /proc/meminfo)

# install_packages GROUP... installs what is missing of those groups in packages.txt.
install_packages() {
    if ! command -v dpkg-query >/dev/null; then
        echo "This is not Debian: install the equivalents of scripts/packages.txt yourself." >&2
        return
    fi
    local wanted installed missing=() package sudo=()
    mapfile -t wanted < <(awk -v groups=" $* " '/^[a-z]/ && index(groups, " " $2 " ") { print $1 }' "$root/scripts/packages.txt")
    installed=$(dpkg-query -W -f '${db:Status-Status} ${Package}\n' "${wanted[@]}" 2>/dev/null || true)
    for package in "${wanted[@]}"; do
        grep -qxF "installed $package" <<<"$installed" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing the Debian packages that are missing: ${missing[*]}" >&2
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq >&2 </dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 </dev/null
}

# build_with_tests PRESET builds everything with that preset.
build_with_tests() {
    (cd "$root" && cmake --preset "$1" -DQUORVEL_TESTS=ON >/dev/null && cmake --build --preset "$1" -j "$jobs") >&2
}

# run_tests PRESET [CTEST ARGUMENT...] builds and runs the tests with that preset.
run_tests() {
    build_with_tests "$1"
    (cd "$root" && ctest -j "$jobs" --preset "$@")
}

# require_outside_readers fails unless the tests can check written sessions with ptx-inspect and ptx-facts, the readers
# written apart from ours, found under QUORVEL_TOOLS (by default ../shared/tools beside the checkout). Without them
# those tests skip, which a run that must judge every change may not do.
require_outside_readers() {
    local tools=${QUORVEL_TOOLS:-$root/../shared/tools} tool
    for tool in ptx-inspect ptx-facts; do
        if [[ ! -f $tools/$tool ]]; then
            echo "$tool is not in $tools: set QUORVEL_TOOLS to the folder of ptx-inspect and ptx-facts." >&2
            return 1
        fi
    done
    if ! command -v python3 >/dev/null; then
        echo "ptx-inspect and ptx-facts need python3, which is not installed." >&2
        return 1
    fi
}
