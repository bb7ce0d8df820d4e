var i = 0;
var s = 0;

s = 0;
for (var i=1; i <= 3;i++){
  s = s + i;
};
print(s);
for (var i=3; i >= 1;i--){
  print(i);
};
s = 0;
for (var i=1; i <= 10;i++){
  if (i == 3) { 
    break;
  };
  s = s + i;

};
print(i);
print(s);
s = 0;
for (var i=1; i <= 6;i++){
  if (i%2 == 0) { 
    continue;
  };
  s = s + i;

};
print(s);
for (var i=5; i <= 1;i++){
  print('never');
};

