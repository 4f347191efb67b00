# bash completion for tidewright. The commands are listed here; each command's options are
# read from its own --help, so they never drift from the program.
_tidewright() {
    local cur prev words cword
    _init_completion || return
    local commands="check mv rename cp dup mkdir rm ln undo redo history orphans fix relink redirects ignore
                    report overview links recover init help"
    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version -V" -- "$cur")
        return
    fi
    local command=${words[1]}
    case $prev in
        --site-dir | --move-to | --exclude) _filedir -d; return ;;
        --home | --html | -o | --output | --cacert) _filedir; return ;;
        --format) mapfile -t COMPREPLY < <(compgen -W "text json sarif junit github html htaccess nginx netlify" -- "$cur"); return ;;
        --redirects) mapfile -t COMPREPLY < <(compgen -W "htaccess nginx netlify stub" -- "$cur"); return ;;
        --overwrite) mapfile -t COMPREPLY < <(compgen -W "trash skip older rename" -- "$cur"); return ;;
        --site | --jobs | --drop | --server | --defaults | --page | --status | --accept | \
            --max-age | --timeout | --retries | --parallel | --per-host) return ;;
    esac
    if [[ $command == help ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [[ $cur == -* ]]; then
        local options
        options=$("${words[0]}" "$command" --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u)
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        _filedir
    fi
}
complete -F _tidewright tidewright
