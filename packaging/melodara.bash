# bash completion for melodara: its commands, each command's options with the options that every
# command takes, and files or folders where an option or argument names one. Stands alone: it
# needs no helper of the bash-completion package.

_melodara() {
  local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}
  local common="--json -q --quiet --site --online --module --connect-timeout --timeout --time-limit
    --max-pages --cache --no-cache --cache-days -h --help"
  COMPREPLY=()

  # What the previous word asks for.
  case $previous in
    --site|--out) COMPREPLY=($(compgen -d -- "$current")); return ;;
    --module|--cache|-o|--output) COMPREPLY=($(compgen -f -- "$current")); return ;;
    --connect-timeout|--timeout|--time-limit|--max-pages|--cache-days|--pick|--delay|--artist|--album|--title|\
    --listen|--threads|--max-connections|--site-rate|--deadline|--memo-seconds|--header-timeout)
      return ;;  # a value of the user's own
  esac

  # The command is the first word that is no option and no option's value; for cache, with its
  # action.
  local index word command=""
  for ((index = 1; index < COMP_CWORD; index++)); do
    word=${COMP_WORDS[index]}
    case $word in
      --site|--module|--connect-timeout|--timeout|--time-limit|--max-pages|--cache|--cache-days|--pick|--artist|\
      --album|--title|--out|--delay|--listen|--threads|--max-connections|--site-rate|--deadline|--memo-seconds|\
      --header-timeout|-o|--output)
        ((index++)) ;;
      -*) ;;
      *) if [[ -z $command ]]; then command=$word; elif [[ $command == cache ]]; then command="cache $word"; fi ;;
    esac
  done

  local options=$common words=""
  case $command in
    "") options="--version $common" words="search get load library serve cache" ;;
    get) options="--synced --plain --pick -o --output $common" ;;
    load) options="--synced --artist --album --title -o --output $common" ;;
    library)
      options="--synced --plain --out --embed --embed-only --force --dry-run --delay $common"
      [[ $current != -* ]] && COMPREPLY=($(compgen -d -- "$current")) && return ;;
    serve) options="--listen --log --threads --max-connections --site-rate --deadline --memo-seconds
      --header-timeout $common" ;;
    cache) words="stats clear" ;;
  esac
  if [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$current"))
  else
    COMPREPLY=($(compgen -W "$words" -- "$current"))
  fi
}
complete -o filenames -F _melodara melodara
