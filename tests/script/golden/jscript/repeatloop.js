var i = 0;
var n = 0;

i = 0;
do {
  i = i + 1;

} while(!(i == 3));
print(i);
i = 10;
do {
  i = i + 1;

} while(!(true));
print(i);
i = 0;
n = 0;
do {
  i = i + 1;
  if (i%2 == 0) { 
    continue;
  };
  if (i > 7) { 
    break;
  };
  n = n + i;

} while(!(i >= 10));
print(i);
print(n);

