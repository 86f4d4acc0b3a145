/* Added before the linker's own script (-T with INSERT): the compilers'
   identification strings, which the runtime's objects carry in .rdata$zzz,
   go nowhere. */
SECTIONS
{
    /DISCARD/ : { *(.rdata$zzz) }
}
INSERT BEFORE .text;
