# fish completion for tidewright: the commands, then each command's options as its own
# --help lists them.
set -l commands check mv rename cp dup mkdir rm ln undo redo history orphans fix relink redirects ignore report overview links recover init help
complete -c tidewright -f
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a check -d "Report broken links, orphans and syntax errors"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a mv -d "Move items, rewriting every link to them"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a rename -d "Rename an item, rewriting every link to it"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a cp -d "Copy items into a folder"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a dup -d "Duplicate items in place"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a mkdir -d "Make a folder"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a rm -d "Send items to the trash"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a ln -d "Make symbolic links"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a undo -d "Undo the newest command of a site"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a redo -d "Redo the oldest undone command"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a history -d "List commands to undo or redo"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a orphans -d "List, trash or move orphan files"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a fix -d "Give a broken link a new target"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a relink -d "Point links at files moved by other programs"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a redirects -d "Print redirects for what the history moved"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a ignore -d "Keep broken links on the ignore list"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a report -d "Write a report of the site"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a overview -d "Count files, links and problems"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a links -d "Every URL of pages"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a recover -d "Roll back interrupted commands"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a init -d "Write the site's tidewright.toml"
complete -c tidewright -n "not __fish_seen_subcommand_from $commands" -a help -d "Show the help of a command"
complete -c tidewright -n "__fish_seen_subcommand_from help" -a "$commands"
complete -c tidewright -n "__fish_seen_subcommand_from $commands; and not __fish_seen_subcommand_from help" -F
complete -c tidewright -l format -x -a "text json sarif junit github html"
complete -c tidewright -l overwrite -x -a "trash skip older rename"
complete -c tidewright -l site-dir -x -a "(__fish_complete_directories)"
complete -c tidewright -l move-to -x -a "(__fish_complete_directories)"
complete -c tidewright -l site -x
complete -c tidewright -l cacert -r -F
# The rest of a command's options, from its own help.
function __tidewright_options
    set -l words (commandline -opc)
    test (count $words) -ge 2; or return
    $words[1] $words[2] --help 2>/dev/null | string match -ar -- '--[a-z][a-z-]*' | sort -u
end
complete -c tidewright -n "__fish_seen_subcommand_from $commands" -a "(__tidewright_options)"
