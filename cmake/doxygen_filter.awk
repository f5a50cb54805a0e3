# Doxygen input filter for the exported headers, which are commented the way
# the code is read: a comment at the top of each header saying what its class
# is for, and plain // comments on members. Doxygen sees them as documentation:
# the top comment moves to just before the header's main class (the class
# named like the file, else the first one defined; a header without a class
# gets it as its file comment), whole-line // comments become ///, trailing
# comments after a declaration become ///<, and characters that Doxygen would
# take for commands or markup are escaped outside "quotes", `code` and ```
# blocks.
# Usage: awk -f doxygen_filter.awk Header.h

function escape(text,    out, i, c, inCode, inQuote) {
    if (fence)
        return text
    out = ""
    inCode = 0
    inQuote = 0
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "`" && !inQuote)
            inCode = !inCode
        else if (c == "\"" && !inCode)
            inQuote = !inQuote
        else if (!inCode && !inQuote && (c == "\\" || c == "@" || c == "<" || c == ">" || c == "&" || c == "#" || c == "%"))
            out = out "\\"
        out = out c
    }
    return out
}

# A comment line's text as a doc line; toggles the ``` fence state.
function doc(text, marker,    body) {
    body = text
    sub(/^[ \t]*\/\/[ ]?/, "", body)
    if (body ~ /^[ \t]*```/) {
        fence = !fence
        return marker " " body
    }
    return marker " " escape(body)
}

function printTop(    i) {
    for (i = topStart; i <= topEnd; i++)
        print doc(line[i], "///")
}

{ line[NR] = $0 }

END {
    n = NR
    base = FILENAME
    sub(/^.*\//, "", base)
    sub(/\.h$/, "", base)

    topStart = 0
    topEnd = -1
    if (line[1] ~ /^#pragma once/) {
        topStart = 2
        i = 2
        while (i <= n && line[i] ~ /^\/\//)
            i++
        topEnd = i - 1
    }

    main = 0
    first = 0
    for (i = 1; i <= n; i++) {
        if (line[i] ~ /^(template <[^>]*> )?(class|struct) / && line[i] !~ /;[ \t]*$/) {
            if (!first)
                first = i
            if (line[i] ~ ("[ ](Kiv_)?" base "([ :{]|$)")) {
                main = i
                break
            }
        }
    }
    if (!main)
        main = first
    above = main
    while (above > 1 && line[above - 1] ~ /^\/\//)
        above--

    fence = 0
    for (i = 1; i <= n; i++) {
        if (i >= topStart && i <= topEnd) {
            print ""
            continue
        }
        if (i == 2 && !main && topEnd >= topStart) {
            print "/// \\file"
            printTop()
        }
        if (main && i == above && topEnd >= topStart) {
            printTop()
            if (above < main)
                print "///"
        }
        if (line[i] ~ /^[ \t]*\/\/([^\/]|$)/) {
            indent = line[i]
            sub(/\/\/.*$/, "", indent)
            print indent doc(line[i], "///")
            continue
        }
        if (line[i] ~ /[;,][ \t]+\/\/ / && line[i] !~ /"/) {
            code = line[i]
            sub(/[ \t]+\/\/ .*$/, "", code)
            comment = line[i]
            sub(/^.*[;,][ \t]+\/\/ /, "", comment)
            print code "  ///< " escape(comment)
            continue
        }
        print line[i]
    }
}
