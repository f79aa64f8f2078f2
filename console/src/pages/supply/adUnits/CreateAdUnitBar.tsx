import { Button, Chip, Input, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader, Select, SelectItem } from '@heroui/react';
import { useEffect, useState } from 'react';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { useModalPortal } from '../accounts/modalPortal';
import { AutoTranslate } from '../../../frame/autotranslate';
import { operationFailureText } from '../../../frame/kit';
import { accountName, type AccountRecord } from '../accounts/accountsModel';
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
  const [status, setStatus] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [portalRef, popoverProps] = useModalPortal();
  const [saving, setSaving] = useState(false);
  const account = accounts.find((item) => item.id === selection) ?? accounts[0];
  const disabled = accounts.length === 0;

  useEffect(() => {
    if (selection === '' && accounts.length > 0) setSelection(accounts[0].id);
  }, [accounts, selection]);

  async function create() {
    if (!account) return;
    const checked = validateAdUnit({ accountId: account.id, network: account.network, name, adFormat, typeOs, appBundle, siteDomain });
    if (!checked.ok) {
      setErrors(checked.errors);
      setStatus(null);
      return;
    }
    setErrors({});
    setFailure(null);
    setStatus('正在保存');
    setSaving(true);
    try {
      await api.createAdUnit(checked.body);
    } catch (error) {
      // the modal stays open with what was typed
      setStatus(null);
      setFailure(operationFailureText(error, CREATE_FAILED));
      return;
    } finally {
      setSaving(false);
    }
    setStatus('已保存');
    setName('');
    setOpen(false);
    reload();
  }

  return (
    <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium bg-default-50 px-3 py-2">
      <span className="text-small font-semibold text-foreground">创建广告位</span>
      <div className="flex items-center gap-3">
        {account ? (
          <Chip size="sm" variant="flat" translate="no">
            {account.network}
          </Chip>
        ) : null}
        {status ? (
          <span role="status" className="text-tiny text-default-500">
            {status}
          </span>
        ) : null}
        <Button color="primary" size="sm" isDisabled={disabled} onPress={() => setOpen(true)}>
          创建广告位
        </Button>
      </div>
      <Modal isOpen={open} onOpenChange={setOpen} placement="center" size="2xl" scrollBehavior="inside">
        <ModalContent>
          {/* the modal renders outside the page, so it translates itself */}
          <AutoTranslate>
          <div ref={portalRef} />
          <ModalHeader>创建广告位</ModalHeader>
          <ModalBody>
            <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
              <Select
                variant="bordered"
                labelPlacement="outside"
                popoverProps={popoverProps}
                label="账户"
                selectedKeys={account ? [account.id] : []}
                disallowEmptySelection
                renderValue={(items) => items.map((item) => <span key={item.key} translate="no">{item.textValue}</span>)}
                isInvalid={errors.accountId !== undefined}
                errorMessage={errors.accountId}
                onSelectionChange={(keys) => {
                  const key = firstKey(keys);
                  if (key !== undefined) setSelection(key);
                }}
              >
                {accounts.map((item) => (
                  <SelectItem key={item.id} textValue={accountName(item)}>
                    <span translate="no">{accountName(item)}</span>
                  </SelectItem>
                ))}
              </Select>
              <Input variant="bordered" label="名称" value={name} onValueChange={setName} isInvalid={errors.name !== undefined} errorMessage={errors.name} />
              <Select
                variant="bordered"
                labelPlacement="outside"
                popoverProps={popoverProps}
                label="展示形式"
                selectedKeys={[adFormat]}
                disallowEmptySelection
                onSelectionChange={(keys) => {
                  const key = firstKey(keys);
                  if (key !== undefined) setAdFormat(key as AdFormat);
                }}
              >
                {AD_FORMATS.map((format) => (
                  <SelectItem key={format} textValue={format}>
                    <AutoTranslate>{format}</AutoTranslate>
                  </SelectItem>
                ))}
              </Select>
              <Select
                variant="bordered"
                labelPlacement="outside"
                popoverProps={popoverProps}
                label="系统"
                selectedKeys={[typeOs]}
                disallowEmptySelection
                onSelectionChange={(keys) => {
                  const key = firstKey(keys);
                  if (key !== undefined) setTypeOs(key as TypeOs);
                }}
              >
                {SYSTEMS.map((system) => (
                  <SelectItem key={system} textValue={system}>
                    <AutoTranslate>{system}</AutoTranslate>
                  </SelectItem>
                ))}
              </Select>
              <Input variant="bordered" label="应用包名" value={appBundle} onValueChange={setAppBundle} />
              <Input variant="bordered" label="网站域名" value={siteDomain} onValueChange={setSiteDomain} />
            </div>
            {failure ? (
              <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
                {failure}
              </div>
            ) : null}
          </ModalBody>
          <ModalFooter>
            <Button color="primary" isDisabled={disabled} isLoading={saving} onPress={() => void create()}>
              创建
            </Button>
          </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>
    </div>
  );
}
