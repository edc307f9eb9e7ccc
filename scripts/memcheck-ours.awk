# SPDX-License-Identifier: GPL-3.0-or-later
# Counts the reports of one kind in a memcheck log that are ours, prints each of them on stderr and the count on
# stdout (scripts/valgrind-startup.sh; tests/reliability/test_memcheck_rule.sh holds it to sample reports).
#   awk -v kind=REGEX -v near=N -v folders='runtime|model|...' -f memcheck-ours.awk LOG
# Each report is a block of lines ending at a blank one. With near=1 (leaks) a report is ours when our code
# allocated: the first frame after the allocator, past the inlined frames of library headers, is a file of ours.
# main is on every stack, and so below many a block that a library allocated for itself and keeps (Qt's platform
# integration, for one). With near=N (uses of uninitialised values) a report is ours when one of the first N frames
# after the faulting instruction is a file of ours; deeper frames of ours only called into a system library.
# Our files are named relative to the source root (memcheck's --fullpath-after) and lie in the product's folders
# (the build's pattern OELTROPFEN_PRODUCT_FOLDER_PATTERN); without them nothing could be ours, so it refuses to count.
BEGIN {
  if (folders == "") { print "memcheck-ours.awk: -v folders=... is missing" > "/dev/stderr"; bad = 1; exit }
  ours = "\\((" folders ")/[A-Za-z0-9_]+\\.(cpp|h):[0-9]+\\)"
}
function flush() {
  if (inblock && hit) { n++; printf "%s", text > "/dev/stderr" }
  inblock = 0; hit = 0; frames = 0; text = ""
}
/^==[0-9]+== *$/ { flush(); next }
$0 ~ kind { inblock = 1 }
inblock { text = text $0 "\n" }
inblock && /(at|by) 0x/ {
  if ($0 ~ /vgpreload|operator new|malloc|calloc|realloc|memalign|aligned_alloc/) next
  if (near == 1 && $0 !~ ours && $0 ~ /\((\/[^()]*\/)?([A-Za-z0-9_]+\.h|[a-z_]+):[0-9]+\)$/) next
  frames++
  if (frames <= near && $0 ~ ours) hit = 1
}
END {
  if (bad) exit 2
  flush(); print n + 0
}
