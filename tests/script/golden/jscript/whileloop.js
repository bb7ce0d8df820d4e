var i = 0;
var total = 0;

i = 0;
total = 0;
while(i < 20){
  i = i + 1;
  if (i%3 == 0) { 
    continue;
  };
  if (i > 15) { 
    break;
  };
  total = total + i;

};
print(i);
print(total);

