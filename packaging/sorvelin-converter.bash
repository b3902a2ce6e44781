# Bash completion for sorvelin-converter: its options, the code page names --codepage takes, and
# folders and catalogue files (.sorv in any letter case) for the folder argument. The options and the names are read from the program itself
# (`--help` and `--codepage help`), the one that is being completed, so that they are never out
# of date. Needs nothing of the bash-completion package.

# Prints the option lines of the program's help, each "NAME" or "NAME ARGUMENT", for
# `-h, --help` both names.
_sorvelin_converter_options() {
  "$1" --help 2>/dev/null |
    sed -n -E 's/^  (-[[:alnum:]], )?(--[[:alnum:]-]+)( <[[:alnum:]-]+>)?( .*)?$/\1\2\3/p' |
    sed -E 's/^(-[[:alnum:]]), /\1\n/'
}

# Prints the code page names the program lists as common, one a line.
_sorvelin_converter_code_pages() {
  "$1" --codepage help 2>/dev/null | sed -n -E 's/^  ([^[:space:]]+)$/\1/p'
}

_sorvelin_converter() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # The program as typed; ~/ is not expanded in COMP_WORDS.
  local program=${COMP_WORDS[0]}
  # shellcheck disable=SC2088 # the tilde as typed, to be replaced
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  # `--codepage=NAME` comes split at the "=" (in COMP_WORDBREAKS).
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()

  local options option argument=
  options=$(_sorvelin_converter_options "$program")
  if [[ $prev == -* ]]; then
    while read -r option argument; do
      [[ $option == "$prev" ]] && break
      argument=
    done <<<"$options"
    case $prev:$argument in
      --codepage:\<*\>)
        mapfile -t COMPREPLY < <(compgen -W "$(_sorvelin_converter_code_pages "$program")" -- "$cur")
        return
        ;;
      *:"<file>")
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
      *:"<path>")
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
      # Any other argument is free text.
      *:?*) return ;;
    esac
  fi
  if [[ $cur == -* ]]; then
    local names=()
    while read -r option _; do names+=("$option"); done <<<"$options"
    mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
    return
  fi
  # The folder argument: a folder, or a catalogue file, which stands for its folder. A folder
  # whose name ends in .sorv is offered once.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <({
    compgen -d -- "$cur"
    compgen -f -X '!*.[sS][oO][rR][vV]' -- "$cur"
  } | LC_ALL=C sort -u)
}

complete -F _sorvelin_converter sorvelin-converter
