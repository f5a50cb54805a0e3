library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity counter is
  generic (W : natural := 8);
  port (clk : in std_logic; rst : in std_logic; q : out std_logic_vector(W - 1 downto 0));
end entity;

architecture rtl of counter is
  signal n : unsigned(W - 1 downto 0) := (others => '0');
begin
  process (clk) begin
    if rising_edge(clk) then
      if rst = '1' then n <= (others => '0'); else n <= n + 1; end if;
    end if;
  end process;
  q <= std_logic_vector(n);
end architecture;

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity tb is
end entity;

architecture sim of tb is
  type state_t is (idle, load, run, done);
  type pair_t is record
    valid : std_logic;
    data  : std_logic_vector(3 downto 0);
    count : integer;
  end record;
  type mem_t is array (0 to 3) of std_logic_vector(7 downto 0);
  signal clk : std_logic := '0';
  signal rst : std_logic := '1';
  signal q : std_logic_vector(7 downto 0);
  signal state : state_t := idle;
  signal flag : boolean := false;
  signal b : bit := '0';
  signal bv : bit_vector(0 to 2) := "000";
  signal i : integer := 0;
  signal big : integer range -1000 to 1000 := -5;
  signal x : real := 0.25;
  signal t : time := 0 ns;
  signal pair : pair_t := ('0', "0000", 0);
  signal mem : mem_t := (others => (others => 'U'));
  signal z : std_logic := 'Z';
begin
  clk <= not clk after 5 ns;
  dut : entity work.counter generic map (W => 8) port map (clk => clk, rst => rst, q => q);
  gen : for k in 0 to 1 generate
    signal g : std_logic := '0';
  begin
    g <= q(k) after 1 ns;
  end generate;
  process (clk) begin
    if rising_edge(clk) then
      rst <= '0';
      i <= i + 1;
      big <= big + 7;
      flag <= not flag;
      b <= not b;
      bv <= bv(1 to 2) & not bv(0);
      x <= x * 1.5;
      t <= t + 3 ps;
      case state is
        when idle => state <= load;
        when load => state <= run;
        when run => state <= done;
        when done => state <= idle;
      end case;
      pair.valid <= not pair.valid;
      pair.data <= std_logic_vector(unsigned(pair.data) + 3);
      pair.count <= pair.count - 2;
      mem(i mod 4) <= q;
      if i = 5 then z <= 'H'; elsif i = 7 then z <= 'X'; elsif i = 9 then z <= 'L'; end if;
    end if;
  end process;
end architecture;
