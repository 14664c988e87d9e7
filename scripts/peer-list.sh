# Reads a peer list, bench/peers/<plug-in>.txt, for the benchmark scripts
# (sourced, not run):
#   '#' comments and blank lines;
#   one line "ours: id=value ..." with our plug-in's settings;
#   one line per peer, "<bundle or lv2:URI>|<its id=value settings>".
#
# read_peer_list <file> fills peer_list_ours (our settings, one per element)
# and peer_list_entries (one peer line per element).
# peer_of <entry> prints the peer; peer_settings_of <entry> its settings.
read_peer_list() {
    peer_list_ours=()
    peer_list_entries=()
    local line setting
    while IFS= read -r line; do
        case $line in
            '#'* | '') ;;
            ours:*) for setting in ${line#ours:}; do peer_list_ours+=("$setting"); done ;;
            *) peer_list_entries+=("$line") ;;
        esac
    done <"$1"
}

peer_of() {
    printf '%s\n' "${1%%|*}"
}

peer_settings_of() {
    [[ $1 == *'|'* ]] && printf '%s\n' "${1#*|}"
    return 0
}
