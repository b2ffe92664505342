# Installs the Debian packages of scripts/packages.txt whose role is among the
# arguments (build, run, test). As root it runs apt-get; otherwise it prints the one
# apt-get line to run and fails.
ensure_packages() {
  local roles=" $* " missing=() name role
  while read -r name role _; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    [[ "$roles" == *" $role "* ]] || continue
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$name")
  done < "$(dirname "${BASH_SOURCE[0]}")/../packages.txt"
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -q
  apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
}
