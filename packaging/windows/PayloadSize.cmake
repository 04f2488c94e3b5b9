# Writes an NSIS include that defines PAYLOAD_KB, the size in KiB of the files the setup unpacks
# in its functions: NSIS counts only the files of a section's own File instructions for the
# space the folder page asks for.
#   cmake -DOUT=payload.nsh -DFILES=a;b;c -P PayloadSize.cmake
set(total 0)
foreach(file IN LISTS FILES)
  file(SIZE ${file} size)
  math(EXPR total "${total} + (${size} + 1023) / 1024")
endforeach()
file(WRITE ${OUT} "!define PAYLOAD_KB ${total}\n")
