#include "convert/officedocument.h"

VM_IMPLEMENT_CLASS(EHtOfficeException)
VM_IMPLEMENT_CLASS(EHtOfficeFileEncrypted)
VM_IMPLEMENT_CLASS(TOfficeObject)
