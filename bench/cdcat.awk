# The CdCat conversion as a user would write it in awk, for comparison: run with
#   LC_ALL=C mawk -f cdcat.awk CATALOGUE > import_cdcat.txt
# Lines end at CR LF or at a lone CR. A line becomes first field, the path from the backslash
# of the first ":\" up to the next bar, second field and a fixed tail; a line without a bar,
# a second bar, a ":\" or a bar after the path is counted as not converted.
BEGIN {
  RS = "\r\n?"
  ORS = "\r\n"
  tail = ";0;Jun 15 13:37 2005"
  unconverted = 0
}
{
  bar = index($0, "|")
  drive = index($0, ":\\")
  if (bar == 0 || drive == 0) { unconverted++; next }
  rest = substr($0, bar + 1)
  second = index(rest, "|")
  path = substr($0, drive + 1)
  pathEnd = index(path, "|")
  if (second == 0 || pathEnd == 0) { unconverted++; next }
  print substr($0, 1, bar - 1) substr(path, 1, pathEnd - 1) substr(rest, 1, second - 1) tail
}
END { printf " %d Entry not converted\n", unconverted > "/dev/stderr" }
