#!/bin/sh
# Lists the dynamic symbols the capture library (liborvex.so) defines and
# fails on any that is not part of its interface (the orvex* functions,
# COrvexFilter and CSaveBitmapFilter).
set -eu
lib=$1
# The linker's section markers and the sanitizer's ODR markers are not ours.
symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vE '^(__bss_start|_edata|_end|_init|_fini|__odr_asan\..*)$' | c++filt)
[ -n "$symbols" ] || { echo "no symbols exported"; exit 1; }
unexpected=$(echo "$symbols" | grep -vE '^(orvex[A-Z][A-Za-z]*|(COrvexFilter|CSaveBitmapFilter)::.*|(vtable|typeinfo|typeinfo name) for (COrvexFilter|CSaveBitmapFilter))$' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected exports:"; echo "$unexpected"; exit 1
fi
for required in orvexPushFilter orvexPopFilter orvexGetFilterCount orvexReportError \
                 orvexSetResolution orvexGetSourceCount orvexGetSourceName orvexGetCurrentSource \
                 COrvexFilter::imageWidth COrvexFilter::imageWidthStep COrvexFilter::imageSize \
                 'CSaveBitmapFilter::SaveBitmap()' 'CSaveBitmapFilter::ShowSaveFileDlg()' \
                 'CSaveBitmapFilter::GetFileName(char*, int) const'; do
  echo "$symbols" | grep -qxF "$required" || { echo "missing export: $required"; exit 1; }
done
echo "$symbols"
