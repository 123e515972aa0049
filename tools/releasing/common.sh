# shellcheck shell=bash
# What the release scripts share. Sourced by bash scripts of tools/releasing:
#
#   . "$top/tools/releasing/common.sh"
#   keptFingerprint TOP      the primary key that TOP/keyring/fingerprint
#                            keeps, or nothing while it keeps none
#   releaseState TAG         none, draft or published: TAG's GitHub release,
#                            as gh sees it (GITHUB_REPOSITORY where set);
#                            fails, saying why, where gh cannot tell

keptFingerprint() {
  grep -v '^#' "$1/keyring/fingerprint" | tr -d ' \t' | grep . || true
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
