import { Chip, Input, Select, SelectItem } from '@heroui/react';
import { useEffect, useState } from 'react';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { UserText, codeProps } from '../../../frame/kit';
import { usePaletteActions } from '../../../frame/palette';
import { adFormatLabel, systemLabel } from '../networks/labels';
import { accountName, type AccountRecord } from '../accounts/accountsModel';
import { BarModal, useBarModal } from '../accounts/BarModal';
import { AD_FORMATS, SYSTEMS, validateAdUnit, type AdFormat, type AdUnitErrors, type TypeOs } from './adUnitModel';

export interface CreateAdUnitBarProps {
  accounts: readonly AccountRecord[];
  api: Pick<MonetizationApi, 'createAdUnit'>;
  reload: () => void;
}

const CREATE_FAILED = '创建广告位失败';

function firstKey(keys: 'all' | Iterable<unknown>): string | undefined {
  if (keys === 'all') return undefined;
  const [key] = Array.from(keys);
  return key === undefined ? undefined : String(key);
}

/** The bar and modal that create an ad unit on one of the linked accounts. */
export function CreateAdUnitBar({ accounts, api, reload }: CreateAdUnitBarProps) {
  const [selection, setSelection] = useState(() => accounts[0]?.id ?? '');
  const [name, setName] = useState('');
  const [adFormat, setAdFormat] = useState<AdFormat>('banner');
  const [typeOs, setTypeOs] = useState<TypeOs>('web');
  const [appBundle, setAppBundle] = useState('');
  const [siteDomain, setSiteDomain] = useState('');
  const [errors, setErrors] = useState<AdUnitErrors>({});
  const modal = useBarModal(reload);
  const account = accounts.find((item) => item.id === selection) ?? accounts[0];
  const disabled = accounts.length === 0;
  usePaletteActions([{ id: 'create-ad-unit', label: '创建广告位', key: 'createAdUnit', run: () => modal.setOpen(true), disabled }]);

  useEffect(() => {
    if (selection === '' && accounts.length > 0) setSelection(accounts[0].id);
  }, [accounts, selection]);

  async function create() {
    if (!account) return;
    const checked = validateAdUnit({ accountId: account.id, network: account.network, name, adFormat, typeOs, appBundle, siteDomain });
    if (!checked.ok) {
      setErrors(checked.errors);
      modal.setStatus(null);
      return;
    }
    setErrors({});
    if (await modal.submit(() => api.createAdUnit(checked.body), CREATE_FAILED)) setName('');
  }

  const choice = (set: (key: string) => void) => (keys: 'all' | Iterable<unknown>) => {
    const key = firstKey(keys);
    if (key !== undefined) set(key);
  };
  const common = { variant: 'bordered', labelPlacement: 'outside', disallowEmptySelection: true, popoverProps: modal.popoverProps } as const;

  return (
    <BarModal
      state={modal}
      title="创建广告位"
      openLabel="创建广告位"
      submitLabel="创建"
      disabled={disabled}
      onSubmit={() => void create()}
      barExtra={
        account ? (
          <Chip size="sm" variant="flat" {...codeProps}>
            {account.network}
          </Chip>
        ) : null
      }
    >
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
        <Select
          {...common}
          label="账户"
          selectedKeys={account ? [account.id] : []}
          renderValue={(items) => items.map((item) => <UserText key={item.key} value={item.textValue} />)}
          isInvalid={errors.accountId !== undefined}
          errorMessage={errors.accountId}
          onSelectionChange={choice(setSelection)}
        >
          {accounts.map((item) => (
            <SelectItem key={item.id} textValue={accountName(item)}>
              <UserText value={accountName(item)} />
            </SelectItem>
          ))}
        </Select>
        <Input variant="bordered" label="名称" value={name} onValueChange={setName} isInvalid={errors.name !== undefined} errorMessage={errors.name} />
        <Select {...common} label="展示形式" selectedKeys={[adFormat]} onSelectionChange={choice((key) => setAdFormat(key as AdFormat))}>
          {AD_FORMATS.map((format) => (
            <SelectItem key={format} textValue={adFormatLabel(format)}>
              {adFormatLabel(format)}
            </SelectItem>
          ))}
        </Select>
        <Select {...common} label="系统" selectedKeys={[typeOs]} onSelectionChange={choice((key) => setTypeOs(key as TypeOs))}>
          {SYSTEMS.map((system) => (
            <SelectItem key={system} textValue={systemLabel(system)}>
              {systemLabel(system)}
            </SelectItem>
          ))}
        </Select>
        <Input variant="bordered" label="应用包名" value={appBundle} onValueChange={setAppBundle} />
        <Input variant="bordered" label="网站域名" value={siteDomain} onValueChange={setSiteDomain} />
      </div>
    </BarModal>
  );
}
