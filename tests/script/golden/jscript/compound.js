var i = 0;
var d = 0;

i = 10;
i += 5;
print(i);
i -= 3;
print(i);
i *= 2;
print(i);
d = 1.5;
d += 1;
print(d);
d *= 3;
print(d);

