
void main(void)
{
