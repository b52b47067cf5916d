#!/usr/bin/env bash
# The bash completion: the options, the language codes the program lists
# after --to and --from ("auto" only after --from), file names elsewhere.
#   tst_bash_completion.sh PROGRAM COMPLETION_FILE
set -uo pipefail
program=$1
source "$2"
status=0

# What completing the last word of the line offers, sorted, on one line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _traduttore "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

expect() {
  local want=$1
  shift
  local got
  got=$(offered "$@")
  if [[ $got != "$want" ]]; then
    echo "FAIL: completing \"$*\" offered \"$got\", not \"$want\""
    status=1
  fi
}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/testo uno.txt" "$folder/testo due.txt"

expect "zh-cn zh-tw" traduttore --to zh
expect "zh-cn zh-tw" traduttore -t en -s zh
expect "auto" traduttore --from au
expect "" traduttore --to au
expect "haw" traduttore -t ha ciao -t haw
expect "--list-languages" traduttore --li
expect "--file --from" traduttore -t en --f
expect "$folder/testo due.txt $folder/testo uno.txt" traduttore -t en --file "$folder/testo"
expect "$folder/testo due.txt" traduttore "$folder/testo d"
codes=$(offered traduttore --to "")
if [[ $(wc -w <<<"$codes") != 103 ]]; then
  echo "FAIL: --to offers $(wc -w <<<"$codes") codes, not the catalogue's 103"
  status=1
fi
[[ $status == 0 ]] && echo "tst_bash_completion: passed"
exit $status
