#!/usr/bin/env bash
# Runs the shell block of one README section exactly as printed, in a scratch copy of the tree's
# examples, with the built tools standing where the README's build puts them.
#
#   readme_recipe.sh README.md "SECTION HEADING" TOOL_DIR [EXAMPLES_DIR]   (or a page under docs/)
#
# Fails when the block fails, and when the section's promise does not hold: for "Working with
# translation tools", that the German file came back byte for byte and every file named exists;
# for "The example host", that it prints what the section says.
set -euo pipefail
readme=$1 heading=$2 tools=$3 examples=${4:-}
source_dir=$(cd "$(dirname "$readme")" && pwd)
[ -d "$source_dir/examples" ] || source_dir=$(dirname "$source_dir")  # a page under docs/
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The first ```sh block after the heading.
block=$(awk -v h="## $heading" '
  $0 == h { in_section = 1; next }
  in_section && /^## / { exit }
  in_section && /^```sh$/ { in_block = 1; next }
  in_block && /^```$/ { exit }
  in_block { print }' "$readme")
[ -n "$block" ] || { echo "readme_recipe: no sh block under \"## $heading\"" >&2; exit 1; }

cp -r "$source_dir/examples" "$scratch/examples"
mkdir -p "$scratch/build/release/tools"
ln -s "$tools" "$scratch/build/release/tools/cli"
[ -z "$examples" ] || ln -s "$examples" "$scratch/build/release/examples"
cd "$scratch"
printf '%s\n' "$block" >recipe.sh
bash -euo pipefail recipe.sh >recipe.out 2>&1 || { cat recipe.out; exit 1; }
cat recipe.out

if [ "$heading" = "Working with translation tools" ]; then
  for f in de.po de.xlf de.ini de-CH.po; do [ -s "$f" ] || { echo "readme_recipe: $f missing" >&2; exit 1; }; done
  cmp de.ini examples/translations/de.ini
  msgfmt --check -o /dev/null de.po
  msgfmt --check -o /dev/null de-CH.po
fi
if [ "$heading" = "The example host" ]; then
  # Each line the section promises, as it prints it (joined where the README breaks it).
  promised=$(awk '/^## The example host$/ { s = 1; next } s && /^## / { exit } s' "$readme" | tr '\n' ' ' |
    grep -o '`[^`]*`' | tr -d '`' | grep -e '^loaded ' -e '^lumaro-example-host: ' -e '^exit status ')
  [ "$(printf '%s\n' "$promised" | wc -l)" -eq 3 ] || { echo "readme_recipe: the section promises no three lines" >&2; exit 1; }
  while IFS= read -r line; do
    grep -qxF "$line" recipe.out || { echo "readme_recipe: no line \"$line\"" >&2; exit 1; }
  done <<<"$promised"
  grep -qF '[ Abbrechen ] [ Hilfe ]' recipe.out || { echo "readme_recipe: the six texts are not shown" >&2; exit 1; }
fi
echo "readme_recipe: the block of \"$heading\" ran"
