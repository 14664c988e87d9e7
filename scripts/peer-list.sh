# Reads a peer list, bench/peers/<plug-in>.txt, for the benchmark scripts
# (sourced, not run):
#   '#' comments and blank lines;
#   one line "ours: id=value ..." with our plug-in's settings;
#   one line per peer, "<bundle or lv2:URI>|<its id=value settings>";
#   among them one marked "fair: <peer>|<settings>", the peer doing the same
#   work on stereo that bench-family.sh measures against, or, where no such
#   peer exists, "fair x<n>: <peer>|<settings>" for one doing an n-th of it
#   (one mono band of our n band-channels), whose time then counts n times.
#
# read_peer_list <file> fills peer_list_ours (our settings, one per element),
# peer_list_entries (one peer line per element, the fair one included),
# peer_list_fair (the fair peer's line, empty when there is none) and
# peer_list_fair_share (its n, 1 for a peer doing all our work).
# peer_of <entry> prints the peer; peer_settings_of <entry> its settings.
read_peer_list() {
    peer_list_ours=()
    peer_list_entries=()
    peer_list_fair=""
    peer_list_fair_share=1
    local line setting
    while IFS= read -r line; do
        case $line in
            '#'* | '') ;;
            ours:*) for setting in ${line#ours:}; do peer_list_ours+=("$setting"); done ;;
            fair:* | 'fair x'*:*)
                [[ $line == 'fair x'* ]] && peer_list_fair_share=$(sed 's/^fair x\([0-9]*\):.*/\1/' <<<"$line")
                peer_list_fair=$(sed 's/^fair[^:]*: *//' <<<"$line")
                peer_list_entries+=("$peer_list_fair")
                ;;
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
