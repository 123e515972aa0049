# shellcheck shell=bash
# What the release scripts share. Sourced by bash scripts of tools/releasing:
#
#   . "$top/tools/releasing/common.sh"
#   keptFingerprint TOP      the primary key that TOP/keyring/fingerprint
#                            keeps, or nothing while it keeps none
#   keepProjectKey TREE FINGERPRINT KEYRING
#                            makes the primary key FINGERPRINT, whose public
#                            keyring is the file KEYRING, the project's key
#                            of the tree TREE, as a release commit has it:
#                            keyring/fingerprint, keyring/pinvigil-archive-keyring.pgp,
#                            the README's fingerprint= line, the cloud-init
#                            example's keyring and the playbook's fingerprint
#   packagedKeyring DEB      prints the keyring that the keyring package DEB
#                            carries
#   keyringPrimaries FILE    the primary keys that the keyring FILE holds,
#                            their fingerprints on one line
#   keyringSigns FILE KEY    whether FILE holds KEY as a signing subkey
#                            neither expired nor revoked
#   releaseState TAG         none, draft or published: TAG's GitHub release,
#                            as gh sees it (GITHUB_REPOSITORY where set);
#                            fails, saying why, where gh cannot tell

keptFingerprint() {
  grep -v '^#' "$1/keyring/fingerprint" | tr -d ' \t' | grep . || true
}

keepProjectKey() {
  sed -i '/^[^#]/d' "$1/keyring/fingerprint"
  echo "$2" >>"$1/keyring/fingerprint"
  cp "$3" "$1/keyring/pinvigil-archive-keyring.pgp"
  sed -i "s/^fingerprint=.*/fingerprint=$2/" "$1/README.md"
  sed -i "/path: \/usr\/share\/keyrings\/pinvigil-archive-keyring.pgp/,/content:/s|content: .*|content: \"$(base64 -w0 "$3")\"|" \
    "$1/examples/cloud-init/user-data"
  sed -i "s/^    pinvigil_fingerprint: .*/    pinvigil_fingerprint: \"$2\"/" "$1/examples/ansible/pinvigil.yml"
}

packagedKeyring() {
  dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/keyrings/pinvigil-archive-keyring.pgp
}

keyringPrimaries() {
  gpg --batch --show-keys --with-colons "$1" 2>/dev/null |
    awk -F: '$1 == "pub" { primary = 1; next } $1 == "fpr" && primary { print $10; primary = 0 }' | paste -sd' '
}

keyringSigns() {
  gpg --batch --show-keys --with-colons "$1" 2>/dev/null |
    awk -F: -v key="$2" '$1 == "sub" { usable = $2 != "e" && $2 != "r" && $12 ~ /s/; next }
      $1 == "fpr" && $10 == key && usable { found = 1 } $1 == "pub" { usable = 0 }
      END { exit !found }'
}

releaseState() {
  local repo=() answer draft status=0
  [ -z "${GITHUB_REPOSITORY:-}" ] || repo=(--repo "$GITHUB_REPOSITORY")
  answer=$(mktemp)
  draft=$(gh release view "$1" "${repo[@]}" --json isDraft --jq .isDraft 2>"$answer") || status=$?
  if [ "$status" != 0 ] && ! grep -q "release not found" "$answer"; then
    echo "gh cannot tell whether $1 is released: $(head -c 200 "$answer")" >&2
    rm -f "$answer"
    return 1
  fi
  rm -f "$answer"
  if [ "$status" != 0 ]; then echo none; elif [ "$draft" = true ]; then echo draft; else echo published; fi
}
