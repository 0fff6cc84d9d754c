; A silent installer that only writes its command line to the file named by
; KELVA_ARGV_LOG, then sees whether /UPDATE was among its options.
Unicode true
Target amd64-unicode
Name "Kelva argument recorder"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
!include "FileFunc.nsh"

Section
  ReadEnvStr $0 KELVA_ARGV_LOG
  FileOpen $1 $0 w
  FileWrite $1 $CMDLINE
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "/UPDATE" $3
  IfErrors +2
  FileWrite $1 "$\nupdate flag seen"
  FileClose $1
SectionEnd
