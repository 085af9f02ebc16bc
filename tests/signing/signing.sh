# Shared by the signing checks. Source it with here (the source tree), keys (a folder) and list
# (the shipped binaries, one a line, relative to the package folder) set.

# A throwaway self-signed code-signing certificate NAME.pem and its key NAME.key, the key under
# a random password kept in NAME.pass (as a studio keeps its own).
make_certificate() {
  local name=$1
  (umask 077 && openssl rand -hex 16 >"$keys/$name.pass") || return 1
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=$name throwaway code signing" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -addext "basicConstraints=critical,CA:FALSE" \
    -keyout "$keys/$name.key" -passout "file:$keys/$name.pass" -out "$keys/$name.pem" \
    >"$keys/$name.log" 2>&1 || { echo "openssl cannot make the $name certificate:"; cat "$keys/$name.log"; return 1; }
}

# Signs the shipped binaries under ROOT as the package step signs its staging tree: the same
# script, given what the build's configuration gives it.
#   sign_tree ROOT CERT KEY PASSWORD_FILE
sign_tree() {
  cmake -DCPACK_TEMPORARY_INSTALL_DIRECTORY="$1" -DCPACK_MOSRI_SHIPPED_LIST="$list" \
    -DCPACK_MOSRI_OSSLSIGNCODE="$(command -v osslsigncode)" \
    -DCPACK_MOSRI_SIGN_CERT="$2" -DCPACK_MOSRI_SIGN_KEY="$3" -DCPACK_MOSRI_SIGN_PASSWORD_FILE="$4" \
    -P "$here/cmake/SignBinaries.cmake"
}
