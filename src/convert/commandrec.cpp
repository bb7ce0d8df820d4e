/*
 * Supplies the class registration of TCommandRec, whose members are all inline.
 */
#include "convert/commandrec.h"

VM_IMPLEMENT_CLASS(TCommandRec)
