# Unpacks a zip into a new empty folder; source it with `work` set to a scratch folder.
#
#   unpack_zip ZIP    sets pkg to the package folder (the zip's one top folder, or the
#                     unpacked folder itself when the zip has none)
unpack_zip() {
  local zip dest="$work/unpacked" tops
  [ -f "$1" ] || { echo "no zip at $1"; return 1; }
  zip=$(realpath "$1")
  mkdir "$dest" || return 1
  (cd "$dest" && cmake -E tar xf "$zip") || { echo "cannot unpack $zip"; return 1; }
  tops=$(find "$dest" -mindepth 1 -maxdepth 1 | wc -l)
  pkg=$dest
  if [ "$tops" = 1 ] && [ -d "$(find "$dest" -mindepth 1 -maxdepth 1)" ]; then
    pkg=$(find "$dest" -mindepth 1 -maxdepth 1)
  fi
}
